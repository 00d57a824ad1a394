/*
 * Returns the first reason to refuse one of the --port values, or an empty string when none is
 * refused.
 */
#include "cli/ports/refused_ports.h"

#include <map>

#include "cli/os/program_name.h"
#include "cli/text/safe_text.h"

std::string RefusedPorts(const std::vector<std::string>& ports) {
  std::map<std::string, std::string> seen;
  for (const std::string& port : ports) {
    const std::string shown = "--port " + PrintableName(port);
    const std::string own = OwnTerminalReason(port);
    if (!own.empty()) {
      return shown + " is " + kProgramName + "'s own terminal (" + own +
             "): the PLC's frames would go to the screen and Ctrl-C could not stop the run";
    }
    // Ports are compared by PortKey, so two spellings of one port collide; the message names the
    // spelling seen first.
    const auto [it, fresh] = seen.emplace(PortKey(port), port);
    if (!fresh) {
      return shown + " names the same port as --port " + PrintableName(it->second) +
             ": one update a PLC at a time";
    }
  }
  return "";
}
