/*
 * Walks sysfs bus/usb/devices for entries whose idVendor and idProduct match the PLC's, recording
 * each one's bus number, address, serial and the tty nodes its interfaces carry. OpenPlcUsbAt then
 * tries those ttys through OpenComLink and falls back to libusb only for a device that has none,
 * leaving the last failure in `why` and errno. The directory helpers use error_code forms, so a
 * missing or unreadable directory gives fewer entries rather than an exception.
 */
#include "link/usb_linux.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "link/os_links.h"

namespace fs = std::filesystem;

namespace {

// The first line of a sysfs attribute, without its newline; empty if absent.
std::string ReadAttribute(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

std::vector<std::string> SortedEntries(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  // An unreadable or missing directory ends the loop with what was gathered, possibly nothing;
  // sorting fixes the order, e.g. "1-1" before "1-1.4" before "2-1".
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool IsDirectory(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

// cdc_acm puts the tty under <interface>/tty/<name>; USB-serial drivers make
// <interface>/ttyUSB0 (with its own tty/ below).
std::vector<std::string> InterfaceTtys(const fs::path& interfaceDir) {
  std::vector<std::string> ttys;
  if (IsDirectory(interfaceDir / "tty")) {
    for (const auto& name : SortedEntries(interfaceDir / "tty")) ttys.push_back(name);
  }
  for (const auto& name : SortedEntries(interfaceDir)) {
    // The prefix test with rfind at 0 takes "ttyUSB0" but not the "tty" directory already read
    // above, and only directories count.
    if (name != "tty" && name.rfind("tty", 0) == 0 && IsDirectory(interfaceDir / name)) {
      ttys.push_back(name);
    }
  }
  return ttys;
}

}  // namespace

std::vector<PlcUsbDevice> FindPlcUsbDevices(const std::string& sysfsRoot,
                                            const std::string& devRoot) {
  const fs::path devices = fs::path(sysfsRoot) / "bus" / "usb" / "devices";
  std::vector<PlcUsbDevice> found;
  for (const auto& name : SortedEntries(devices)) {
    // Interface entries look like "1-1.4:1.0".
    if (name.find(':') != std::string::npos) continue;  // an interface, not a device
    const fs::path dir = devices / name;
    if (ReadAttribute(dir / "idVendor") != kPlcUsbVendor ||
        ReadAttribute(dir / "idProduct") != kPlcUsbProduct) {
      continue;
    }
    // A missing busnum or devnum reads as empty, which atoi turns into 0.
    PlcUsbDevice device{name,
                        {},
                        std::atoi(ReadAttribute(dir / "busnum").c_str()),
                        std::atoi(ReadAttribute(dir / "devnum").c_str()),
                        ReadAttribute(dir / "serial")};
    for (const auto& entry : SortedEntries(dir)) {
      // Only this device's own interfaces ("1-1.4:1.0") are searched; a child device such as
      // "1-1.4.2" lacks the colon right after the name.
      if (entry.rfind(name + ":", 0) != 0) continue;
      for (const auto& tty : InterfaceTtys(dir / entry)) {
        device.ttys.push_back((fs::path(devRoot) / tty).string());
      }
    }
    found.push_back(std::move(device));
  }
  return found;
}

std::string PlcUsbLinkName(const PlcUsbDevice& device) {
  return device.ttys.empty() ? "libusb" : device.ttys.front();
}

namespace {

// None and Other both become EIO.
int ErrnoFor(UsbOpenFailure failure) {
  switch (failure) {
    case UsbOpenFailure::NoDevice:
      return ENODEV;
    case UsbOpenFailure::Permission:
      return EACCES;
    case UsbOpenFailure::Busy:
      return EBUSY;
    default:
      return EIO;
  }
}

}  // namespace

Link* OpenPlcUsbAt(const std::string& sysfsRoot, const std::string& devRoot,
                   const std::string& busPath, const char* suffix, UsbOpenFailure* why,
                   std::string* openedPath) {
  const bool plain = suffix == nullptr || suffix[0] == '\0';
  UsbOpenFailure failure = UsbOpenFailure::NoDevice;
  int reason = ENODEV;
  std::string tried;
  for (const auto& device : FindPlcUsbDevices(sysfsRoot, devRoot)) {
    if (!busPath.empty() && device.name != busPath) continue;
    // With a suffix every device is skipped, so the result is null with NoDevice and ENODEV.
    if (!plain) continue;  // no path lies below a device
    // A tty the kernel made works without a udev rule for the device itself.
    for (const auto& tty : device.ttys) {
      tried = tty;
      if (Link* link = OpenComLink(tty.c_str())) {
        if (openedPath != nullptr) *openedPath = tty;
        return link;
      }
      // Any failure other than a permission error is counted as Busy, and the next tty is tried.
      reason = errno;
      failure = reason == EACCES || reason == EPERM ? UsbOpenFailure::Permission
                                                    : UsbOpenFailure::Busy;
    }
    // A device whose ttys all failed never falls back to libusb.
    if (!device.ttys.empty()) continue;
    tried = kUsbPortPrefix + device.name;
    if (Link* link = OpenLibusbLink(device.bus, device.address, &failure)) {
      if (openedPath != nullptr) *openedPath = tried;
      return link;
    }
    // Each device's failure overwrites the last, so `why` and errno describe the final device
    // tried.
    reason = ErrnoFor(failure);
  }
  if (why != nullptr) *why = failure;
  if (openedPath != nullptr) *openedPath = tried;
  errno = reason;
  return nullptr;
}

Link* OpenMyDevPipe(const char* suffix) {
  return OpenPlcUsbAt(kSysfsRoot, kDevRoot, "", suffix, nullptr);
}
