#pragma once
// The operating-system links' clock: steady, so a change of the wall clock
// never makes a reply look early or late.

#include <chrono>
#include <cstdint>

inline uint64_t SteadyMicros() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}
