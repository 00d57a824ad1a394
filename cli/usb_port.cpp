/*
 * Turns the PLC USB devices found under the given sysfs and device roots into lines for people,
 * one per device for a port list, or the device a port names. A port with the USB prefix names a
 * bus path. Any other port, empty included, takes the first device found.
 */
#include "cli/usb_port.h"

#include "link/usb_linux.h"

namespace {

const std::string kIds = std::string(kPlcUsbVendor) + ":" + kPlcUsbProduct;

std::string Describe(const PlcUsbDevice& d) {
  std::string text = kUsbPortPrefix + d.name + "  USB PLC " + kIds;
  if (!d.serial.empty()) text += ", serial " + d.serial;
  return text + ", through " + PlcUsbLinkName(d);
}

}  // namespace

std::string UsbBusPath(const std::string& port) {
  // rfind at position 0 tests for the prefix. A port without it gives an empty bus path.
  return port.rfind(kUsbPortPrefix, 0) == 0 ? port.substr(sizeof kUsbPortPrefix - 1) : "";
}

std::vector<std::string> UsbPortLines(const std::string& sysfsRoot, const std::string& devRoot) {
  std::vector<std::string> lines;
  for (const auto& d : FindPlcUsbDevices(sysfsRoot, devRoot)) lines.push_back(Describe(d));
  return lines;
}

std::string UsbLinkDescription(const std::string& sysfsRoot, const std::string& devRoot,
                               const std::string& port) {
  const std::string busPath = UsbBusPath(port);
  const auto devices = FindPlcUsbDevices(sysfsRoot, devRoot);
  for (const auto& d : devices) {
    // With no bus path, the first device found is described, along with the device count when
    // there are several.
    if (!busPath.empty() && d.name != busPath) continue;
    std::string text = Describe(d);
    if (busPath.empty() && devices.size() > 1) {
      text +=
          " (the first of " + std::to_string(devices.size()) + "; pick one with --port usb:...)";
    }
    return text;
  }
  if (!busPath.empty()) return "USB PLC at " + busPath + ": not on the bus";
  return port.empty() ? "USB PLC " + kIds + ": none on the bus"
                      : "USB PLC " + kIds + ": none on the bus, so " + port;
}
