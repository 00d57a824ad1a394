/*
 * Presents the PLC USB devices found by FindPlcUsbDevices as port names, --list-ports lines,
 * serial numbers and the link line. A "usb:" name picks a device by its bus path. A tty is matched
 * against each device's ttys. A tty that belongs to no PLC is traced through sysfs up to whatever
 * USB device holds it.
 */
#include "cli/ports/usb_ports_linux.h"

#include <filesystem>
#include <fstream>

#include "link/usb_linux.h"

namespace {

namespace fs = std::filesystem;

std::string FirstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

// A tty's device in sysfs, then up its parents to the USB device that holds
// it: the first with vendor and product ids.
std::string TtySerial(const std::string& sysfsRoot, const std::string& ttyPath) {
  std::error_code ec;
  // Resolving links first means that a by-id or other symlink yields the real tty name, such as
  // ttyUSB0.
  const std::string name = fs::canonical(ttyPath, ec).filename().string();
  if (ec || name.empty()) return "";
  fs::path dir = fs::canonical(fs::path(sysfsRoot) / "class" / "tty" / name / "device", ec);
  // Walks up until the root is reached or any filesystem error occurs. An absent serial file gives
  // an empty serial.
  for (; !ec && dir.has_relative_path(); dir = dir.parent_path()) {
    if (fs::exists(dir / "idVendor", ec)) return FirstLine(dir / "serial");
  }
  return "";
}

const std::string kIds = std::string(kPlcUsbVendor) + ":" + kPlcUsbProduct;

std::string Describe(const PlcUsbDevice& d) {
  std::string text = kUsbPortPrefix + d.name + "  USB PLC " + kIds;
  if (!d.serial.empty()) text += ", serial " + d.serial;
  return text + ", through " + PlcUsbLinkName(d);
}

}  // namespace

std::string UsbBusPath(const std::string& port) {
  // The - 1 drops the terminating NUL that sizeof counts in the prefix array, so "usb:1-4.2" gives
  // "1-4.2".
  return port.rfind(kUsbPortPrefix, 0) == 0 ? port.substr(sizeof kUsbPortPrefix - 1) : "";
}

std::vector<std::string> UsbPortLines(const std::string& sysfsRoot, const std::string& devRoot) {
  std::vector<std::string> lines;
  for (const auto& d : FindPlcUsbDevices(sysfsRoot, devRoot)) lines.push_back(Describe(d));
  return lines;
}

std::string UsbSerialOfPort(const std::string& sysfsRoot, const std::string& devRoot,
                            const std::string& port) {
  const std::string busPath = UsbBusPath(port);
  std::error_code ec;
  // Canonical paths let a symlink to a tty match the same tty as the device lists it.
  const std::string real = port.empty() ? "" : fs::weakly_canonical(port, ec).string();
  for (const auto& d : FindPlcUsbDevices(sysfsRoot, devRoot)) {
    // An empty port returns the first device's serial on the loop's first pass.
    if (port.empty() || d.name == busPath) return d.serial;
    for (const auto& tty : d.ttys) {
      if (tty == port || fs::weakly_canonical(tty, ec).string() == real) return d.serial;
    }
  }
  // Only a plain tty name falls back to sysfs. A "usb:" name that matched no device, or an empty
  // port with no device on the bus, yields empty.
  return busPath.empty() && !port.empty() ? TtySerial(sysfsRoot, port) : "";
}

std::string UsbLinkDescription(const std::string& sysfsRoot, const std::string& devRoot,
                               const std::string& port) {
  const std::string busPath = UsbBusPath(port);
  const auto devices = FindPlcUsbDevices(sysfsRoot, devRoot);
  for (const auto& d : devices) {
    if (!busPath.empty() && d.name != busPath) continue;
    std::string text = Describe(d);
    // Without a bus path the first device is described, with a note when there are more. Three
    // PLCs, for example, add "(the first of 3; ...)".
    if (busPath.empty() && devices.size() > 1) {
      text +=
          " (the first of " + std::to_string(devices.size()) + "; pick one with --port usb:...)";
    }
    return text;
  }
  // A named bus path that matched nothing is reported as absent; it does not fall back to a tty.
  if (!busPath.empty()) return "USB PLC at " + busPath + ": not on the bus";
  return port.empty() ? "USB PLC " + kIds + ": none on the bus"
                      : "USB PLC " + kIds + ": none on the bus, so " + port;
}
