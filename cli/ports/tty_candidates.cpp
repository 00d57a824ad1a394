/*
 * Decides which listed Linux ttys plcburn may take by itself. Each port from ListSerialPorts goes
 * through PortExclusion, which looks in sysfs for the kernel's console and compares the port's
 * device number with those OwnTerminals gathered from the standard streams. CandidatePorts keeps
 * only the ports with no reason. ChooseDefaultPort also collects the excluded ports with their
 * reasons and hands both lists to ChooseOnlyPort.
 */
#include "cli/ports/tty_candidates.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/ports/default_port.h"
#include "link/serial_ports.h"

namespace fs = std::filesystem;

namespace {

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Empty when the file is absent or unreadable, so a missing attribute just fails the comparison.
std::string FirstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

// A serial console says so in its own "console" attribute (newer kernels) and
// is named in console/active (every kernel).
bool IsConsole(const std::string& sysfsRoot, const std::string& name) {
  const fs::path tty = fs::path(sysfsRoot) / "class" / "tty";
  if (FirstLine(tty / name / "console") == "Y") return true;
  // console/active holds space-separated tty names, and each word is compared whole, so ttyS0 does
  // not match ttyS01.
  std::istringstream active(FirstLine(tty / "console" / "active"));
  std::string word;
  while (active >> word) {
    if (word == name) return true;
  }
  return false;
}

}  // namespace

std::string PortExclusion(const std::string& sysfsRoot, const std::string& path,
                          const std::vector<dev_t>& ownTerminals) {
  // Only the last path component is looked up in sysfs, so /dev/ttyS0 is checked as ttyS0. The
  // console test runs even when stat later fails.
  if (IsConsole(sysfsRoot, fs::path(path).filename().string())) return "the kernel's console";
  struct stat st {};
  // A path that cannot be stat'ed, or is not a character device, is never taken for an own
  // terminal.
  if (::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode) &&
      std::find(ownTerminals.begin(), ownTerminals.end(), st.st_rdev) != ownTerminals.end()) {
    return "plcburn's own terminal";
  }
  return "";
}

std::vector<dev_t> OwnTerminals() {
  std::vector<dev_t> devices;
  // Streams redirected to files or pipes fail isatty and add nothing, so the list holds zero to
  // three entries, possibly the same device more than once.
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    struct stat st {};
    if (::isatty(fd) && ::fstat(fd, &st) == 0) devices.push_back(st.st_rdev);
  }
  return devices;
}

std::vector<std::string> CandidatePorts(const std::string& sysfsRoot, const std::string& devRoot,
                                        const std::vector<dev_t>& ownTerminals) {
  std::vector<std::string> candidates;
  for (const std::string& port : ListSerialPorts(sysfsRoot, devRoot)) {
    if (PortExclusion(sysfsRoot, port, ownTerminals).empty()) candidates.push_back(port);
  }
  return candidates;
}

std::string ChooseDefaultPort(const std::string& sysfsRoot, const std::string& devRoot,
                              const std::vector<dev_t>& ownTerminals, std::string& error) {
  std::vector<std::string> candidates;
  std::string passedOver;
  for (const std::string& port : ListSerialPorts(sysfsRoot, devRoot)) {
    const std::string why = PortExclusion(sysfsRoot, port, ownTerminals);
    if (why.empty()) {
      candidates.push_back(port);
    } else {
      // Each excluded port adds its own indented line, which ChooseOnlyPort receives for its error
      // text.
      passedOver += "\n  " + port + " (" + why + ", never chosen by itself)";
    }
  }
  return ChooseOnlyPort(candidates, passedOver, error);
}

std::string TtyDisplayName(const std::string& path) {
  std::string name = StartsWith(path, "/dev/") ? path.substr(5) : path;
  // "/dev/ttyUSB10" becomes "ttyUSB10" (8 characters, kept whole), while "/dev/serial/by-id/x" is
  // cut to "serial/by".
  if (name.size() > 9) name.resize(9);
  return name;
}
