#pragma once
// The PLC's USB device on Linux. The kernel names no device path as Windows
// does; the device is found in sysfs by its vendor and product ids. Its link is
// the tty that the kernel gave one of its interfaces (ttyACM* from cdc_acm,
// ttyUSB* from a USB-serial driver) when there is one, else the device itself
// through libusb. The roots are parameters so that the search also runs
// against a small fake tree.

#include <string>
#include <vector>

#include "link/link.h"
#include "link/usb_libusb.h"
#include "link/usb_match.h"

inline constexpr char kSysfsRoot[] = "/sys";
inline constexpr char kDevRoot[] = "/dev";
// The port name that picks a PLC by its sysfs bus path: "usb:1-4.2".
inline constexpr char kUsbPortPrefix[] = "usb:";

struct PlcUsbDevice {
  std::string name;               // the sysfs device name, e.g. "1-1.4": its bus path
  std::vector<std::string> ttys;  // the device nodes of its ttys, e.g. "/dev/ttyACM0"
  int bus = 0;                    // bus number and address, for libusb
  int address = 0;
  std::string serial;  // empty when the device has none
};

// How the PLC at a bus path is reached: its first tty, or libusb without one.
std::string PlcUsbLinkName(const PlcUsbDevice& device);

// Every present device with the PLC's ids, in text order of their names; a
// device whose driver gave it no tty is listed with none.
std::vector<PlcUsbDevice> FindPlcUsbDevices(const std::string& sysfsRoot,
                                            const std::string& devRoot);

// The first PLC that opens, in the order above, or only the one at `busPath`
// when that is not empty: through its tty when the kernel gave it one, else
// through libusb. A device that another program holds is passed over. A
// non-empty suffix names a path below the device, which does not exist: the
// open fails. `openedPath` (may be null) receives the tty opened, or
// "usb:BUS-PORTS" for libusb; on failure it names the last device tried. `why`
// (may be null) tells why that device did not open, and so does errno: ENODEV
// when no PLC is there, EACCES, EBUSY. OpenMyDevPipe is this with the real
// roots and any bus path.
Link* OpenPlcUsbAt(const std::string& sysfsRoot, const std::string& devRoot,
                   const std::string& busPath, const char* suffix, UsbOpenFailure* why,
                   std::string* openedPath = nullptr);
