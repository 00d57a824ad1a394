#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "cli/ports/refused_ports.h"
#include "cli/ports/tty_candidates.h"
#include "cli/ports/usb_ports_linux.h"

namespace {

// As the link opens it: a bare name lives under /dev.
std::string PathOf(const std::string& port) {
  return port.find('/') == std::string::npos ? "/dev/" + port : port;
}

// The controlling terminal from /proc/self/stat (field 7, tty_nr): the device
// behind /dev/tty, also when no standard stream is on it.
bool ControllingTerminal(dev_t& device) {
  std::ifstream in("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');  // the command's name may hold anything
  if (close == std::string::npos) return false;
  std::string state;
  long ppid = 0, pgrp = 0, session = 0;
  unsigned long ttyNr = 0;
  std::istringstream fields(text.substr(close + 1));
  if (!(fields >> state >> ppid >> pgrp >> session >> ttyNr) || ttyNr == 0) return false;
  device = makedev((ttyNr >> 8) & 0xFFF, (ttyNr & 0xFF) | ((ttyNr >> 12) & 0xFFF00));
  return true;
}

}  // namespace

std::string PortKey(const std::string& port) {
  if (!UsbBusPath(port).empty()) return port;
  const std::string path = PathOf(port);
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    // Any name of one device, or of one file, is the same port.
    if (S_ISCHR(st.st_mode)) return "device " + std::to_string(st.st_rdev);
    return "file " + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
  }
  return std::filesystem::absolute(path).lexically_normal().string();
}

std::string OwnTerminalReason(const std::string& port) {
  if (!UsbBusPath(port).empty()) return "";
  struct stat st {};
  if (::stat(PathOf(port).c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return "";
  if (st.st_rdev == makedev(5, 0)) return "/dev/tty";
  dev_t controlling = 0;
  if (ControllingTerminal(controlling) && st.st_rdev == controlling) {
    return "its controlling terminal";
  }
  for (const dev_t own : OwnTerminals()) {
    if (st.st_rdev == own) return "the terminal of its standard streams";
  }
  return "";
}
