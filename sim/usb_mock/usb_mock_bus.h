#pragma once
// A mocked USB bus (umockdev) with devices of the PLC's ids (or others), each answering
// libusb's usbdevfs ioctls for its two bulk endpoints on behalf of a peer. The
// process that uses libusb on it must run with libumockdev-preload.so.0 in
// LD_PRELOAD; the bus itself need not (plcsim serves a child process).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace sim {

// What sits behind a mocked device's bulk endpoints. Called on umockdev's
// ioctl thread, with the bus lock held.
class UsbPeer {
 public:
  virtual ~UsbPeer() = default;
  // Whether the device takes an OUT transfer now; one it does not take stays
  // pending (the device NAKs) until the host gives up on it.
  virtual bool TakesFromHost() { return true; }
  // The bytes of one OUT transfer.
  virtual void FromHost(const uint8_t* data, size_t count) = 0;
  // Up to `max` bytes for a pending IN transfer now; 0 keeps it pending.
  virtual size_t ToHost(uint8_t* buffer, size_t max) = 0;
  // True to halt the IN endpoint now (a stall), until the host clears it.
  virtual bool StallsIn() { return false; }
  // The tool claimed / released the interface: it opened / closed its link.
  virtual void Claimed() {}
  virtual void Released() {}
};

struct MockUsbDeviceInfo {
  std::string name;  // the sysfs name, e.g. "1-2"
  int bus = 1;
  int address = 2;
  std::string serial;        // empty: none
  bool driverBound = false;  // a kernel driver holds the interface at first
  uint16_t vendor = 0x0b7e;  // the PLC's ids unless told otherwise
  uint16_t product = 0x0001;
};

// Endpoints of the mocked device: an interrupt IN endpoint first, then the bulk
// pair, at addresses a link that hard-codes 0x01/0x81 would miss.
inline constexpr uint8_t kMockInterruptIn = 0x81;
inline constexpr uint8_t kMockBulkOut = 0x02;
inline constexpr uint8_t kMockBulkIn = 0x83;
inline constexpr uint16_t kMockPacketSize = 64;

class MockUsbBus {
 public:
  // Makes the testbed (and sets UMOCKDEV_DIR for this process and its children).
  MockUsbBus();
  ~MockUsbBus();
  MockUsbBus(const MockUsbBus&) = delete;
  MockUsbBus& operator=(const MockUsbBus&) = delete;

  // Plugs a device with the PLC's ids; returns its handle for Unplug. `peer`
  // must outlive the bus.
  int Plug(const MockUsbDeviceInfo& info, UsbPeer* peer);
  // The cable comes out: pending transfers fail as on a disconnect, every later
  // ioctl on the device fails with ENODEV, and the remove uevent goes out.
  void Unplug(int device);
  // Leaves the device node unopenable for anyone but root (a missing udev
  // rule); the rest of the bus readable by everyone.
  void DenyAccess(int device);

  // How often the tool claimed / released the device's interface.
  uint32_t Claims(int device) const;
  uint32_t Releases(int device) const;
  // How often the tool cleared a halted endpoint.
  uint32_t ClearedHalts(int device) const;
  // Whether a kernel driver holds the interface now.
  bool DriverBound(int device) const;

  struct Device;

 private:
  struct Testbed;
  std::unique_ptr<Testbed> testbed_;
  std::vector<std::unique_ptr<Device>> devices_;
  mutable std::mutex mutex_;
};

// The descriptors file of a mocked device: device, configuration, one
// vendor-specific interface with the endpoints above.
std::vector<uint8_t> MockDescriptors(uint16_t vendor, uint16_t product);

}  // namespace sim
