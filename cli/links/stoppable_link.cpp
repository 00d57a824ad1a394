#include "cli/links/stoppable_link.h"

#include <algorithm>
#include <chrono>

void StoppableLink::SetTimeouts(const LinkTimeouts& timeouts) {
  timeouts_ = timeouts;
  innerTimeouts_ = timeouts;
  inner()->SetTimeouts(timeouts);
}

void StoppableLink::SetInnerReadConstant(uint32_t ms) {
  if (innerTimeouts_.readConstant == ms) return;
  innerTimeouts_.readConstant = ms;
  inner()->SetTimeouts(innerTimeouts_);
}

uint32_t StoppableLink::Write(const uint8_t* data, uint32_t count) {
  if (stop_.requested()) return 0;
  return inner()->Write(data, count);
}

uint32_t StoppableLink::Read(uint8_t* buffer, uint32_t count) {
  if (stop_.requested() || count == 0) return 0;
  if (timeouts_.readConstant <= kSliceMs) {
    SetInnerReadConstant(timeouts_.readConstant);
    return inner()->Read(buffer, count);
  }
  // Bytes already waiting come back at once, however few, as from one read.
  SetInnerReadConstant(0);
  uint32_t got = inner()->Read(buffer, count);
  if (got > 0 || inner()->LostError() != 0) return got;
  // An empty queue waits for the whole count up to the constant: the same
  // wait, cut into slices with a look at the stop between them.
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeouts_.readConstant);
  // A device the system says is gone has nothing more to give.
  while (got < count && !stop_.requested() && inner()->LostError() == 0) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    SetInnerReadConstant(static_cast<uint32_t>(std::min<long long>(left, kSliceMs)));
    got += inner()->Read(buffer + got, count - got);
  }
  return got;
}
