// The USB PLC on Windows: a device path (as --list-ports shows) names that
// PLC, a COM port given with --port wins over discovery, and without --port
// the first PLC that opens.

#include <cstring>

#include "cli/links/cli_links.h"
#include "link/os_links.h"
#include "link/usb_match.h"
#include "link/usb_win32.h"

Link* CliLinks::OpenUsb(const char* suffix) {
  if (stop_.requested()) return nullptr;
  if (!portPath_.empty() && !IsPlcDevicePath(portPath_.c_str())) {
    return Opened(OpenComLink(portPath_.c_str()), portPath_, false);
  }
  if (!portPath_.empty()) return Opened(OpenPlcDevicePath(portPath_.c_str(), suffix), portPath_, true);
  char path[kUsbPathSize];
  std::memset(path, 0, sizeof path);
  if (GetUsbDeviceFileName(&USB_DRIVER_GUID, path) == 0) return Opened(nullptr, "", true);
  return Opened(OpenPlcDevicePath(path, suffix), path, true);
}
