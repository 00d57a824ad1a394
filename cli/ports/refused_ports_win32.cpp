/*
 * Turns the several spellings of one Windows port into one comparison key, so that a port named
 * twice is caught, and treats the console device names as plcburn's own terminal.
 */
#include <cctype>
#include <string>

#include "cli/ports/refused_ports.h"

// COM3, com3 and \\.\COM3 are one port.
std::string PortKey(const std::string& port) {
  std::string key = port.rfind("\\\\.\\", 0) == 0 ? port.substr(4) : port;
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return key;
}

std::string OwnTerminalReason(const std::string& port) {
  const std::string key = PortKey(port);
  return key == "CON" || key == "CONIN$" || key == "CONOUT$" ? "the console" : "";
}
