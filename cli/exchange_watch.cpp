/*
 * Wraps a link and watches each write and read before passing it on. A write identical to the last
 * request, after a read that returned fewer bytes than asked, counts as a retry and is reported to
 * the activity listener with its attempt number. Any new request clears that report and becomes
 * the one compared. Writes also record in the shared RunWatch that erasing has begun and count the
 * bytes sent while programming.
 */
#include "cli/exchange_watch.h"

#include <algorithm>
#include <cstdio>

#include "catalogue/shared_state.h"
#include "cli/request_names.h"
#include "link/exchange.h"
#include "protocol/constants.h"

namespace {

// Shows readable text when AsciiText finds any, else up to the first 16 bytes in hex. A single
// byte equal to plc::kAck or plc::kNak gets its name appended.
std::string ReplyText(const uint8_t* data, uint32_t count) {
  if (count == 0) return "nothing";
  const std::string text = AsciiText(data, count);
  if (!text.empty()) return text;
  std::string hex;
  char byte[4];
  for (uint32_t i = 0; i < count && i < 16; ++i) {
    std::snprintf(byte, sizeof byte, i == 0 ? "%02X" : " %02X", data[i]);
    hex += byte;
  }
  if (count == 1 && data[0] == plc::kAck) hex += " (ACK)";
  if (count == 1 && data[0] == plc::kNak) hex += " (NAK)";
  return hex;
}

}  // namespace

void ExchangeWatch::SetTimeouts(const LinkTimeouts& timeouts) {
  // Probing is recognised only by a read timeout equal to plc::kDummyConstantMs. While it holds,
  // repeated writes are not taken for retries.
  probing_ = timeouts.readConstant == plc::kDummyConstantMs;
  inner()->SetTimeouts(timeouts);
}

uint32_t ExchangeWatch::Write(const uint8_t* data, uint32_t count) {
  const bool again = !probing_ && lastRequest_.size() == count &&
                     std::equal(data, data + count, lastRequest_.begin());
  // Judges the previous read. A request repeated after a full answer passes on with no message and
  // keeps the current activity text.
  if (again && lastGot_ < lastAsked_) {
    // The exchange counts its failures in errCounter: this is the next attempt.
    const int attempt = static_cast<int>(errCounter) + 1;
    const int of = ExchangeOptions{}.maxFailures;
    activity_.ShowActivity(std::string(lastGot_ == 0 ? "no answer to " : "incomplete answer to ") +
                           lastName_ + ", attempt " + std::to_string(attempt) + " of " +
                           std::to_string(of));
  } else if (!again) {
    activity_.ClearActivity();
    lastRequest_.assign(data, data + count);
    lastName_ = RequestName(data, count);
  }
  const uint32_t written = inner()->Write(data, count);
  if (written > 0) {
    // Only bytes actually written count. A flashStatus of 1 or 2 is Erasing or Programming, and
    // only Programming adds to the transfer byte count.
    if (flashStatus != 0) run_.eraseBegun.store(true, std::memory_order_relaxed);
    if (flashStatus == 2) run_.programmingBytes.fetch_add(written, std::memory_order_relaxed);
  }
  if (console_.verbosity() == Verbosity::Verbose) {
    std::string line = "  -> " + lastName_;
    if (written != count)
      line += " (" + std::to_string(written) + " of " + std::to_string(count) + " bytes written)";
    console_.Detail(line);
  }
  return written;
}

uint32_t ExchangeWatch::Read(uint8_t* buffer, uint32_t count) {
  const uint32_t got = inner()->Read(buffer, count);
  lastAsked_ = count;
  lastGot_ = got;
  if (console_.verbosity() == Verbosity::Verbose) {
    std::string line = "  <- " + ReplyText(buffer, got);
    if (got != count)
      line += " (" + std::to_string(got) + " of " + std::to_string(count) + " bytes)";
    console_.Detail(line);
  }
  return got;
}
