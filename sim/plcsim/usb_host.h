#pragma once
// Simulated PLCs behind mocked USB devices, in real time, serving a child
// process (the tool) that runs with umockdev's preload library. The tool's
// release of a device is its cable coming out; the device is plugged back at
// a new address shortly after, as an operator replugs it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sim/plc/simulated_plc.h"

namespace sim {

struct UsbHostOptions {
  uint32_t decoys = 0;        // silent devices with the PLC's ids, plugged first
  uint32_t others = 0;        // devices that are not the PLC (other ids), plugged next
  bool denyAccess = false;    // device nodes as without the udev rule
  double timeoutSeconds = 0;  // 0: none
};

// The bus path of the n-th PLC (0 first): after the decoys and the others.
std::string PlcBusPath(const UsbHostOptions& options, size_t n);

// umockdev's uevents reach the tool only when the bus's own process runs with
// the preload too: restarts this program under it unless it already does.
// Returns only when it already does (true) or the restart failed (false).
bool RunUnderPreload(char** argv);

class UsbHost {
 public:
  // Each PLC sits behind a device of its own, in the order given.
  UsbHost(std::vector<SimulatedPlc*> plcs, UsbHostOptions options)
      : plcs_(std::move(plcs)), options_(options) {}

  // Makes the bus, starts `command` and serves the PLCs until the child ends,
  // the time-out passes or `stop` becomes nonzero. Returns the child's exit
  // status (128 + signal), or -1 with `error` set when nothing could start.
  int Run(const std::vector<std::string>& command, const volatile int& stop, std::string& error);

  // The bus paths of the devices that are not the PLC and that the tool
  // claimed anyway.
  const std::vector<std::string>& OthersClaimed() const { return othersClaimed_; }

 private:
  std::vector<SimulatedPlc*> plcs_;
  UsbHostOptions options_;
  std::vector<std::string> othersClaimed_;
};

}  // namespace sim
