#pragma once
// The simulated PLC behind a mocked USB device, in real time, serving a child
// process (the tool) that runs with umockdev's preload library. The tool's
// release of the device is the cable coming out; the device is plugged back at
// a new address shortly after, as an operator replugs it.

#include <cstdint>
#include <string>
#include <vector>

#include "sim/simulated_plc.h"

namespace sim {

struct UsbHostOptions {
  uint32_t decoys = 0;        // silent devices with the PLC's ids, plugged first
  bool denyAccess = false;    // device nodes as without the udev rule
  double timeoutSeconds = 0;  // 0: none
};

// umockdev's uevents reach the tool only when the bus's own process runs with
// the preload too: restarts this program under it unless it already does.
// Returns only when it already does (true) or the restart failed (false).
bool RunUnderPreload(char** argv);

class UsbHost {
 public:
  UsbHost(SimulatedPlc& plc, UsbHostOptions options) : plc_(plc), options_(options) {}

  // Makes the bus, starts `command` and serves the PLC until the child ends,
  // the time-out passes or `stop` becomes nonzero. Returns the child's exit
  // status (128 + signal), or -1 with `error` set when nothing could start.
  int Run(const std::vector<std::string>& command, const volatile int& stop, std::string& error);

 private:
  SimulatedPlc& plc_;
  UsbHostOptions options_;
};

}  // namespace sim
