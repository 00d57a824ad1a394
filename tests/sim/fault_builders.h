#pragma once
// Faults for a plan, built one way by the simulator's own tests and by the
// whole-update tests.

#include <cstdint>

#include "sim/plc/fault_plan.h"

namespace simtest {

// A fault on the first `attempts` attempts of one request; of block or ERASE
// `index` where the request has one.
inline sim::Fault Hit(sim::Request request, sim::FaultKind kind, uint32_t attempts = 1,
                      uint32_t index = 0) {
  sim::Fault fault;
  fault.request = request;
  fault.kind = kind;
  fault.attempts = attempts;
  fault.index = index;
  return fault;
}

}  // namespace simtest
