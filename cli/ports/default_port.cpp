/*
 * Returns the single candidate port, or an empty string with `error` saying there is none or
 * listing them all, followed by `passedOver`.
 */
#include "cli/ports/default_port.h"

std::string ChooseOnlyPort(const std::vector<std::string>& candidates,
                           const std::string& passedOver, std::string& error) {
  if (candidates.size() == 1) return candidates.front();
  if (candidates.empty()) {
    error = "no serial port to choose; name the PLC's port with --port";
  } else {
    error = "several serial ports could be the PLC's; choose one with --port:";
    for (const std::string& port : candidates) error += "\n  " + port;
  }
  error += passedOver;
  return "";
}
