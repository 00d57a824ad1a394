#pragma once
// The PLC's USB device through libusb, for a PLC that the kernel gives no tty:
// the first bulk OUT and bulk IN endpoints of its first interface carry the
// PLC's bytes unchanged.

#include <string>

#include "link/link.h"

enum class UsbOpenFailure {
  None,
  NoDevice,    // not on the bus (any more), or no bulk endpoint pair
  Permission,  // the device node is not ours to open: the udev rule is missing
  Busy,        // another program holds its interface
  Other,
};

// Opens the device at bus number `bus` and address `address`. Null with `why`
// set when it cannot be used.
Link* OpenLibusbLink(int bus, int address, UsbOpenFailure* why);
