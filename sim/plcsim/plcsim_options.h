#pragma once
// plcsim's command line.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/plc/plc_config.h"

namespace sim {

struct PlcsimOptions {
  PlcConfig plc;
  std::string linkPath;        // a symlink to the pty's tool side
  std::string outPath;         // the received image
  std::string transcriptPath;  // JSON lines of both directions
  std::string expectPath;      // the image file to compare with
  bool exitAfterUpdate = false;
  double timeoutSeconds = 0;  // 0: none
  bool paceWire = false;
  bool strictLine = false;
  bool help = false;
  // --usb: the PLC behind a mocked USB device, serving `command` (after "--").
  bool usb = false;
  uint32_t usbPlcs = 1;        // PLCs on the bus, each its own with the settings below
  uint32_t usbDecoys = 0;      // silent devices with the PLC's ids, plugged before them
  uint32_t usbOthers = 0;      // devices that are not the PLC, plugged before them
  bool usbDenyAccess = false;  // the device node as without the udev rule
  std::vector<std::string> command;
};

// Nothing, with `error` set, when the command line is wrong.
std::optional<PlcsimOptions> ParsePlcsimOptions(int argc, char** argv, std::string& error);

const char* PlcsimHelp();

}  // namespace sim
