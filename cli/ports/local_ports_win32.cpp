#include "cli/ports/local_ports.h"

#include <windows.h>

#include "cli/ports/default_port.h"
#include "cli/text/safe_text.h"
#include "link/serial_ports.h"
#include "link/usb_match.h"
#include "link/usb_win32.h"

namespace {

const std::string kIds = std::string(kPlcUsbVendor) + ":" + kPlcUsbProduct;

std::vector<std::string> ComPorts() {
  std::vector<std::string> names;
  ListComPorts(names);
  return names;
}

}  // namespace

std::vector<std::string> PortListLines() {
  std::vector<std::string> lines = ComPorts();
  for (const std::string& path : ListPlcDevicePaths(&USB_DRIVER_GUID)) {
    lines.push_back(path + "  USB PLC " + kIds);
  }
  return lines;
}

std::vector<std::string> AllPlcPorts(bool usb) {
  return usb ? ListPlcDevicePaths(&USB_DRIVER_GUID) : ComPorts();
}

std::string DefaultComPort(std::string& why) { return ChooseOnlyPort(ComPorts(), "", why); }

// A device interface path is \\?\usb#vid_0b7e&pid_0001#INSTANCE#{guid}; the
// instance is the device's serial number when it has one, else one that
// Windows made up, with '&' in it. A COM port's USB adapter is not looked up.
std::string UsbSerialFor(bool usb, const std::string& port) {
  std::string path = port;
  if (usb && path.empty()) {
    const auto paths = ListPlcDevicePaths(&USB_DRIVER_GUID);
    if (!paths.empty()) path = paths.front();
  }
  if (path.empty() || !IsPlcDevicePath(path.c_str())) return "";
  const size_t first = path.find('#');
  const size_t second = first == std::string::npos ? first : path.find('#', first + 1);
  const size_t third = second == std::string::npos ? second : path.find('#', second + 1);
  if (third == std::string::npos) return "";
  const std::string instance = path.substr(second + 1, third - second - 1);
  return instance.find('&') == std::string::npos ? instance : "";
}

std::string LinkDescription(bool usb, const std::string& port) {
  // An explicit COM port always wins over discovery.
  if (usb && !port.empty() && !IsPlcDevicePath(port.c_str())) return port;
  if (usb && !port.empty()) return "USB PLC " + kIds + " at " + port;
  if (usb) {
    const auto paths = ListPlcDevicePaths(&USB_DRIVER_GUID);
    if (paths.empty()) return "USB PLC " + kIds + ": none present";
    std::string text = "USB PLC " + kIds + " at " + paths.front();
    if (paths.size() > 1) {
      text += " (the first of " + std::to_string(paths.size()) +
              "; pick one with --port and a path --list-ports shows)";
    }
    return text;
  }
  return port.empty() ? "no serial port" : port;
}

std::string PortDisplayName(const std::string& port) { return PrintableName(port).substr(0, 9); }

// Windows puts a port back as it was when its handle closes, also at exit.
void RestorePortsBeforeExit() {}

const char* PortHelp() {
  return R"(  --port NAME         the PLC's COM port as Windows names it (COM3, COM12);
                      always wins over USB discovery. Default: a USB model
                      takes the device with vendor 0b7e, product 0001; a COM
                      model the one COM port present (with none or several:
                      exit status 2)
  --port DEVICE-PATH  the USB PLC at that device path, as --list-ports shows
)";
}
