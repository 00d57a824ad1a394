#pragma once
// The USB PLC as plcburn offers it: "usb:BUS-PORTS" port names (the sysfs bus
// path, e.g. usb:1-4.2) that pick one of several PLCs, the --list-ports lines,
// the link line, and the hint when the device is not ours to open.

#include <string>
#include <vector>

#include "link/link.h"
#include "link/usb_linux.h"

// The bus path of a "usb:..." port name; empty for any other name.
std::string UsbBusPath(const std::string& port);

// One line per PLC on the bus: its port name, serial number and the way it is
// reached (its tty, or libusb).
std::vector<std::string> UsbPortLines(const std::string& sysfsRoot, const std::string& devRoot);

// The serial number of the USB device behind `port`: a "usb:" name, a tty of
// a USB device (the PLC's, or a USB-serial adapter's), or for USB discovery
// (empty) the first PLC on the bus. Empty when there is none: a tty on a
// built-in UART or a pseudo-terminal has no USB device, and not every USB
// device has a serial number.
std::string UsbSerialOfPort(const std::string& sysfsRoot, const std::string& devRoot,
                            const std::string& port);

// The link line of a USB model: which PLC, and through what, for `port` (a
// "usb:" name, a tty to fall back on, or empty).
std::string UsbLinkDescription(const std::string& sysfsRoot, const std::string& devRoot,
                               const std::string& port);
