#pragma once
// The identifier a PLC reported in an acknowledged identifier reply, matching
// or not: what a pre-flight check tells the person beside the verdict.

#include <cstdint>

struct ReportedId {
  bool reported = false;
  uint16_t id = 0;
};
