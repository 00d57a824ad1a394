#include "sim/usb_mock/usb_mock_bus.h"

// linux/ioctl.h must come first: usbdevice_fs.h uses its macros.
#include <linux/ioctl.h>
#include <linux/usbdevice_fs.h>
#include <sys/stat.h>
#include <umockdev.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <stdexcept>

namespace sim {

namespace {

// One submitted URB: its record and its data buffer, as resolved copies of the
// client's memory. Written back to the client when a reap hands it out.
struct Urb {
  UMockdevIoctlData* record = nullptr;
  UMockdevIoctlData* buffer = nullptr;
  size_t filled = 0;  // IN: bytes of the packets received so far
  usbdevfs_urb* Fields() const { return reinterpret_cast<usbdevfs_urb*>(record->data); }
};

void Release(Urb& urb) {
  if (urb.buffer != nullptr) umockdev_ioctl_data_unref(urb.buffer);
  if (urb.record != nullptr) umockdev_ioctl_data_unref(urb.record);
  urb = Urb{};
}

std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string s;
  char two[3];
  for (uint8_t b : bytes) {
    std::snprintf(two, sizeof two, "%02x", b);
    s += two;
  }
  return s;
}

std::string NodePath(int bus, int address) {
  char path[64];
  std::snprintf(path, sizeof path, "/dev/bus/usb/%03d/%03d", bus, address);
  return path;
}

}  // namespace

struct MockUsbBus::Device {
  // Set last, before the handler is attached: GLib hands the device to its
  // thread through futexes that ThreadSanitizer cannot see, so the handover
  // is made visible here.
  std::atomic<std::mutex*> busMutex{nullptr};
  UsbPeer* peer = nullptr;
  MockUsbDeviceInfo info;
  std::string sysPath;  // below the testbed's /sys
  std::string node;
  UMockdevIoctlBase* handler = nullptr;
  bool gone = false;
  std::deque<Urb> pendingIn;   // IN URBs waiting for the peer's bytes
  std::deque<Urb> pendingOut;  // OUT URBs the peer has not taken
  std::deque<Urb> completed;   // URBs ready to be reaped
  uint32_t claims = 0;
  uint32_t releases = 0;
  uint32_t clearedHalts = 0;
  bool halted = false;  // the IN endpoint stalls until cleared
  bool driverBound = false;
};

struct MockUsbBus::Testbed {
  UMockdevTestbed* bed = nullptr;
};

namespace {

using Device = MockUsbBus::Device;

void Complete(UMockdevIoctlClient* client, long result, int error) {
  umockdev_ioctl_client_complete(client, result, error);
}

// Hands `urb` to the reaping client: its pointer argument now points at it.
void HandOut(UMockdevIoctlClient* client, Urb urb) {
  UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
  UMockdevIoctlData* slot = umockdev_ioctl_data_resolve(arg, 0, sizeof(void*), nullptr);
  umockdev_ioctl_data_set_ptr(slot, 0, urb.record);
  Complete(client, 0, 0);
  umockdev_ioctl_data_unref(slot);
  Release(urb);
}

void Submit(Device& d, UMockdevIoctlClient* client) {
  UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
  Urb urb;
  urb.record = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), nullptr);
  if (urb.record == nullptr) return Complete(client, -1, EFAULT);
  usbdevfs_urb* f = urb.Fields();
  const bool bulk = f->type == USBDEVFS_URB_TYPE_BULK;
  const bool ours = f->endpoint == kMockBulkOut || f->endpoint == kMockBulkIn;
  if (!bulk || !ours || f->buffer_length < 0) {
    Release(urb);
    return Complete(client, -1, EINVAL);
  }
  urb.buffer = umockdev_ioctl_data_resolve(urb.record, offsetof(usbdevfs_urb, buffer),
                                           static_cast<gsize>(f->buffer_length), nullptr);
  if (urb.buffer == nullptr) {
    Release(urb);
    return Complete(client, -1, EFAULT);
  }
  f->status = 0;
  f->actual_length = 0;
  if (f->endpoint == kMockBulkOut && !d.peer->TakesFromHost()) {
    d.pendingOut.push_back(urb);
  } else if (f->endpoint == kMockBulkOut) {
    d.peer->FromHost(urb.buffer->data, static_cast<size_t>(f->buffer_length));
    f->actual_length = f->buffer_length;
    d.completed.push_back(urb);
  } else {
    d.pendingIn.push_back(urb);
  }
  Complete(client, 0, 0);
}

// An IN URB fills packet by packet, as the host controller fills it, and ends
// with a short packet or when it is full; after a whole packet it waits for
// the next.
void FillIn(Device& d) {
  Urb& urb = d.pendingIn.front();
  usbdevfs_urb* f = urb.Fields();
  if (d.halted || (urb.filled == 0 && d.peer->StallsIn())) {
    d.halted = true;
    f->actual_length = 0;
    f->status = -EPIPE;
    d.completed.push_back(urb);
    d.pendingIn.pop_front();
    return;
  }
  const size_t length = static_cast<size_t>(f->buffer_length);
  bool done = urb.filled == length;
  while (!done) {
    const size_t room = std::min<size_t>(kMockPacketSize, length - urb.filled);
    const size_t n = d.peer->ToHost(urb.buffer->data + urb.filled, room);
    if (n == 0) return;
    urb.filled += n;
    done = n < kMockPacketSize || urb.filled == length;
  }
  f->actual_length = static_cast<int>(urb.filled);
  f->status = 0;
  d.completed.push_back(urb);
  d.pendingIn.pop_front();
}

void Reap(Device& d, UMockdevIoctlClient* client) {
  if (d.completed.empty() && !d.pendingIn.empty()) FillIn(d);
  if (d.completed.empty()) return Complete(client, -1, d.gone ? ENODEV : EAGAIN);
  Urb urb = d.completed.front();
  d.completed.pop_front();
  HandOut(client, urb);
}

void Discard(Device& d, UMockdevIoctlClient* client) {
  UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
  const auto address =
      static_cast<gulong>(reinterpret_cast<uintptr_t>(*reinterpret_cast<void**>(arg->data)));
  for (auto* pending : {&d.pendingIn, &d.pendingOut}) {
    for (auto it = pending->begin(); it != pending->end(); ++it) {
      if (it->record->client_addr != address) continue;
      it->Fields()->status = -ENOENT;
      d.completed.push_back(*it);
      pending->erase(it);
      return Complete(client, 0, 0);
    }
  }
  Complete(client, -1, EINVAL);
}

gboolean OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer data) {
  Device& d = *static_cast<Device*>(data);
  std::lock_guard<std::mutex> lock(*d.busMutex.load(std::memory_order_acquire));
  const gulong request = umockdev_ioctl_client_get_request(client);
  // Reaps after the unplug still hand out the URBs that failed with it.
  if (d.gone && request != USBDEVFS_REAPURBNDELAY) {
    Complete(client, -1, ENODEV);
    return TRUE;
  }
  switch (request) {
    case USBDEVFS_GET_CAPABILITIES: {
      UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
      UMockdevIoctlData* caps = umockdev_ioctl_data_resolve(arg, 0, sizeof(uint32_t), nullptr);
      const uint32_t value = USBDEVFS_CAP_NO_PACKET_SIZE_LIM;
      std::memcpy(caps->data, &value, sizeof value);
      Complete(client, 0, 0);
      umockdev_ioctl_data_unref(caps);
      return TRUE;
    }
    case USBDEVFS_CONNECTINFO: {  // how a program that opened the node learns the address
      UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
      UMockdevIoctlData* c =
          umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_connectinfo), nullptr);
      auto* info = reinterpret_cast<usbdevfs_connectinfo*>(c->data);
      info->devnum = static_cast<unsigned int>(d.info.address);
      info->slow = 0;
      Complete(client, 0, 0);
      umockdev_ioctl_data_unref(c);
      return TRUE;
    }
    case USBDEVFS_GETDRIVER: {
      if (!d.driverBound) {
        Complete(client, -1, ENODATA);
        return TRUE;
      }
      UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
      UMockdevIoctlData* g =
          umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_getdriver), nullptr);
      auto* record = reinterpret_cast<usbdevfs_getdriver*>(g->data);
      std::snprintf(record->driver, sizeof record->driver, "%s", "usbhid");
      Complete(client, 0, 0);
      umockdev_ioctl_data_unref(g);
      return TRUE;
    }
    case USBDEVFS_IOCTL: {  // the driver's disconnect and connect
      UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
      UMockdevIoctlData* c = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_ioctl), nullptr);
      const int code = reinterpret_cast<usbdevfs_ioctl*>(c->data)->ioctl_code;
      umockdev_ioctl_data_unref(c);
      if (code == static_cast<int>(USBDEVFS_DISCONNECT) && d.driverBound) {
        d.driverBound = false;
        Complete(client, 0, 0);
      } else if (code == static_cast<int>(USBDEVFS_CONNECT) && !d.driverBound) {
        d.driverBound = true;
        Complete(client, 0, 0);
      } else {
        Complete(client, -1, code == static_cast<int>(USBDEVFS_DISCONNECT) ? ENODATA : EINVAL);
      }
      return TRUE;
    }
    case USBDEVFS_CLEAR_HALT:
      ++d.clearedHalts;
      d.halted = false;
      Complete(client, 0, 0);
      return TRUE;
    case USBDEVFS_CLAIMINTERFACE:
      if (d.driverBound) {  // the kernel's driver holds it
        Complete(client, -1, EBUSY);
        return TRUE;
      }
      ++d.claims;
      d.peer->Claimed();
      Complete(client, 0, 0);
      return TRUE;
    case USBDEVFS_RELEASEINTERFACE:
      ++d.releases;
      d.peer->Released();
      Complete(client, 0, 0);
      return TRUE;
    case USBDEVFS_SUBMITURB:
      Submit(d, client);
      return TRUE;
    case USBDEVFS_REAPURBNDELAY:
      Reap(d, client);
      return TRUE;
    case USBDEVFS_DISCARDURB:
      Discard(d, client);
      return TRUE;
    default:
      Complete(client, -1, ENOTTY);
      return TRUE;
  }
}

// A read of the node gives the device's descriptors, as usbfs does. Each read
// starts at the first byte: a program reads them once, in one go.
gboolean OnRead(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer data) {
  Device& d = *static_cast<Device*>(data);
  std::lock_guard<std::mutex> lock(*d.busMutex.load(std::memory_order_acquire));
  if (d.gone) {
    Complete(client, -1, ENODEV);
    return TRUE;
  }
  UMockdevIoctlData* buffer = umockdev_ioctl_client_get_arg(client);
  const std::vector<uint8_t> descriptors = MockDescriptors(d.info.vendor, d.info.product);
  const size_t n = std::min(descriptors.size(), static_cast<size_t>(buffer->data_len));
  std::memcpy(buffer->data, descriptors.data(), n);
  Complete(client, static_cast<long>(n), 0);
  return TRUE;
}

}  // namespace

std::vector<uint8_t> MockDescriptors(uint16_t vendor, uint16_t product) {
  const uint8_t lo = kMockPacketSize & 0xFF, hi = kMockPacketSize >> 8;
  const auto low = [](uint16_t v) { return static_cast<uint8_t>(v & 0xFF); };
  const auto high = [](uint16_t v) { return static_cast<uint8_t>(v >> 8); };
  return {// device: USB 2.0, its vendor and product, one configuration
          18, 1, 0x00, 0x02, 0, 0, 0, 64, low(vendor), high(vendor), low(product), high(product),
          0x00, 0x01, 0, 0, 0, 1,
          // configuration 1: one interface, 9 + 9 + 3 * 7 bytes
          9, 2, 39, 0, 1, 1, 0, 0x80, 50,
          // interface 0: vendor-specific, three endpoints
          9, 4, 0, 0, 3, 0xFF, 0, 0, 0, 7, 5, kMockInterruptIn, 0x03, 8, 0, 10, 7, 5, kMockBulkOut,
          0x02, lo, hi, 0, 7, 5, kMockBulkIn, 0x02, lo, hi, 0};
}

MockUsbBus::MockUsbBus() : testbed_(std::make_unique<Testbed>()) {
  testbed_->bed = umockdev_testbed_new();
  if (testbed_->bed == nullptr) throw std::runtime_error("cannot make a umockdev testbed");
}

MockUsbBus::~MockUsbBus() {
  for (auto& d : devices_) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& u : d->pendingIn) Release(u);
    for (auto& u : d->pendingOut) Release(u);
    for (auto& u : d->completed) Release(u);
    d->pendingIn.clear();
    d->pendingOut.clear();
    d->completed.clear();
  }
  for (auto& d : devices_) {
    umockdev_testbed_detach_ioctl(testbed_->bed, d->node.c_str(), nullptr);
    g_object_unref(d->handler);
  }
  g_object_unref(testbed_->bed);
}

int MockUsbBus::Plug(const MockUsbDeviceInfo& info, UsbPeer* peer) {
  auto d = std::make_unique<Device>();
  d->peer = peer;
  d->info = info;
  d->driverBound = info.driverBound;
  d->node = NodePath(info.bus, info.address);
  d->sysPath = "/sys/devices/pci0000:00/usb" + std::to_string(info.bus) + "/" + info.name;
  d->handler = umockdev_ioctl_base_new();
  g_signal_connect(d->handler, "handle-ioctl", G_CALLBACK(OnIoctl), d.get());
  g_signal_connect(d->handler, "handle-read", G_CALLBACK(OnRead), d.get());
  d->busMutex.store(&mutex_, std::memory_order_release);
  // The handler first: libusb may open the node as soon as the device shows.
  GError* error = nullptr;
  if (!umockdev_testbed_attach_ioctl(testbed_->bed, d->node.c_str(), d->handler, &error)) {
    const std::string why = error != nullptr ? error->message : "?";
    g_clear_error(&error);
    throw std::runtime_error("cannot attach the ioctl handler: " + why);
  }
  char numbers[64];
  std::snprintf(numbers, sizeof numbers, "%03d\nE: DEVNUM=%03d\n", info.bus, info.address);
  char ids[128];
  std::snprintf(ids, sizeof ids,
                "E: PRODUCT=%x/%x/100\nA: idVendor=%04x\\n\nA: idProduct=%04x\\n\n", info.vendor,
                info.product, info.vendor, info.product);
  std::string text =
      "P: " + d->sysPath.substr(4) + "\nN: " + d->node.substr(5) +
      "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: DRIVER=usb\nE: BUSNUM=" + numbers +
      "E: DEVNAME=" + d->node + "\n" + ids + "A: busnum=" + std::to_string(info.bus) + "\\n\n" +
      "A: devnum=" + std::to_string(info.address) + "\\n\n" +
      "A: speed=12\\n\nA: bConfigurationValue=1\\n\n";
  if (!info.serial.empty()) text += "A: serial=" + info.serial + "\\n\n";
  text += "H: descriptors=" + Hex(MockDescriptors(info.vendor, info.product)) + "\n";
  if (!umockdev_testbed_add_from_string(testbed_->bed, text.c_str(), &error)) {
    const std::string why = error != nullptr ? error->message : "?";
    g_clear_error(&error);
    throw std::runtime_error("cannot add the mocked device: " + why);
  }
  std::lock_guard<std::mutex> lock(mutex_);
  devices_.push_back(std::move(d));
  return static_cast<int>(devices_.size()) - 1;
}

void MockUsbBus::Unplug(int device) {
  Device& d = *devices_.at(static_cast<size_t>(device));
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (d.gone) return;
    d.gone = true;
    // In-flight transfers end as the kernel ends them on a disconnect.
    for (auto* pending : {&d.pendingIn, &d.pendingOut}) {
      while (!pending->empty()) {
        pending->front().Fields()->status = -ESHUTDOWN;
        pending->front().Fields()->actual_length = static_cast<int>(pending->front().filled);
        d.completed.push_back(pending->front());
        pending->pop_front();
      }
    }
  }
  // Removing the device sends no uevent by itself.
  umockdev_testbed_uevent(testbed_->bed, d.sysPath.c_str(), "remove");
  umockdev_testbed_remove_device(testbed_->bed, d.sysPath.c_str());
}

void MockUsbBus::DenyAccess(int device) {
  const Device& d = *devices_.at(static_cast<size_t>(device));
  gchar* root = umockdev_testbed_get_root_dir(testbed_->bed);
  // The rest of the bus stays open to everyone, as /sys and udev's events
  // are: umockdev's preload makes its event socket in the testbed.
  ::chmod(root, 01777);
  ::chmod((std::string(root) + "/ioctl/_default").c_str(), 0666);
  ::chmod((std::string(root) + "/ioctl" + d.node).c_str(), 0666);
  const std::string path = std::string(root) + d.node;
  g_free(root);
  ::chmod(path.c_str(), 0);
}

uint32_t MockUsbBus::Claims(int device) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return devices_.at(static_cast<size_t>(device))->claims;
}

uint32_t MockUsbBus::ClearedHalts(int device) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return devices_.at(static_cast<size_t>(device))->clearedHalts;
}

bool MockUsbBus::DriverBound(int device) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return devices_.at(static_cast<size_t>(device))->driverBound;
}

uint32_t MockUsbBus::Releases(int device) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return devices_.at(static_cast<size_t>(device))->releases;
}

}  // namespace sim
