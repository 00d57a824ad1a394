// The USB PLC on Linux: a "usb:" port names the PLC at that bus path, a tty
// given with --port wins over discovery, and without --port the first PLC
// that opens.

#include "cli/links/cli_links.h"
#include "cli/ports/usb_ports_linux.h"
#include "link/os_links.h"

Link* CliLinks::OpenUsb(const char* suffix) {
  if (stop_.requested()) return nullptr;
  const std::string busPath = UsbBusPath(portPath_);
  if (!portPath_.empty() && busPath.empty()) {
    return Opened(OpenComLink(portPath_.c_str()), portPath_, false);
  }
  std::string opened;
  Link* link = OpenPlcUsbAt(usbRoots_.sysfs, usbRoots_.dev, busPath, suffix, nullptr, &opened);
  return Opened(link, opened, true);
}
