/*
 * Keeps, per link, the replies still owed in write order. Each has its write time, an expiry and a
 * state: pending for the exchange in progress, or left by an earlier one, either to be waited for
 * or to stay open. Separately it keeps the longest delay learned per command, from which the
 * closing and prompt waits are derived.
 */
#include "link/reply_ledger.h"

#include <algorithm>

namespace {

constexpr uint64_t kMicrosPerMilli = 1000;
// A reply's own time on the line: a request written by the slowest PLC's
// delay ago may still be answered until its reply has come through.
constexpr uint64_t kReplyTransferSlackUs = 100 * kMicrosPerMilli;
// A reply within twice the longest delay seen, plus this, is as prompt as the
// others: a line's own jitter (a USB serial adapter holds bytes up to 16 ms).
constexpr uint64_t kPromptSlackUs = 20 * kMicrosPerMilli;

}  // namespace

void ReplyLedger::Owe(uint64_t writtenUs, uint32_t bytes) {
  if (bytes == 0) return;
  // With the default 3000 ms constant an entry lives 2 * 3,000,000 + 100,000 = 6,100,000 us after
  // its write, whatever state it later takes.
  const uint64_t lifeUs = 2 * uint64_t{readConstantMs} * kMicrosPerMilli + kReplyTransferSlackUs;
  entries_.push_back(Entry{writtenUs, writtenUs + lifeUs, bytes, State::Pending});
}

void ReplyLedger::Received(uint32_t bytes) {
  for (Entry& entry : entries_) {
    if (bytes == 0) break;
    if (entry.state != State::Pending) continue;
    // Bytes fill the oldest pending entries first: 5 bytes against entries of 3 and 4 leave 0 and
    // 2; bytes beyond all pending ones are counted nowhere.
    const uint32_t taken = std::min(bytes, entry.bytes);
    entry.bytes -= taken;
    bytes -= taken;
  }
  std::erase_if(entries_, [](const Entry& e) { return e.bytes == 0; });
}

uint32_t ReplyLedger::PendingBytes() const {
  uint32_t sum = 0;
  for (const Entry& entry : entries_) {
    if (entry.state == State::Pending) sum += entry.bytes;
  }
  return sum;
}

uint32_t ReplyLedger::OldestReplyBytes(bool left) const {
  for (const Entry& entry : entries_) {
    // With `left` false this matches the first pending entry; with `left` true it matches
    // non-pending ones, and the next line skips LeftOpen, so only a LeftWaited entry is returned.
    if ((entry.state == State::Pending) != left) {
      if (left && entry.state != State::LeftWaited) continue;
      return entry.bytes;
    }
  }
  return 0;
}

uint32_t ReplyLedger::OwedBytes() const {
  uint32_t sum = 0;
  for (const Entry& entry : entries_) sum += entry.bytes;
  return sum;
}

uint64_t ReplyLedger::FirstPendingWriteUs() const {
  for (const Entry& entry : entries_) {
    // Entries stay in write order, so the first pending one is the oldest; 0 when none is pending.
    if (entry.state == State::Pending) return entry.writtenUs;
  }
  return 0;
}

void ReplyLedger::ForgetPending() {
  std::erase_if(entries_, [](const Entry& e) { return e.state == State::Pending; });
}

void ReplyLedger::LeavePending(bool waitFor) {
  for (Entry& entry : entries_) {
    if (entry.state != State::Pending) continue;
    entry.state = waitFor ? State::LeftWaited : State::LeftOpen;
    if (!waitFor) gaveUp_ = true;
  }
}

void ReplyLedger::Expire(uint64_t nowUs) {
  // Any state expires here, pending entries included, once its deadline is reached.
  std::erase_if(entries_, [nowUs](const Entry& e) { return e.expiresUs <= nowUs; });
}

bool ReplyLedger::HasLeftDebt() const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [](const Entry& e) { return e.state != State::Pending; });
}

uint32_t ReplyLedger::LeftBytesToWaitFor() const {
  uint32_t sum = 0;
  for (const Entry& entry : entries_) {
    if (entry.state == State::LeftWaited) sum += entry.bytes;
  }
  return sum;
}

uint64_t ReplyLedger::LatestDeadlineUs(bool waitedOnly) const {
  uint64_t latest = 0;
  for (const Entry& entry : entries_) {
    if (entry.state == State::Pending) continue;
    if (waitedOnly && entry.state != State::LeftWaited) continue;
    latest = std::max(latest, entry.expiresUs);
  }
  return latest;
}

void ReplyLedger::StopWaitingForLeft() {
  for (Entry& entry : entries_) {
    // Only waited-for debts change; each one turned open counts as given up.
    if (entry.state != State::LeftWaited) continue;
    entry.state = State::LeftOpen;
    gaveUp_ = true;
  }
}

uint64_t ReplyLedger::ClosingWaitUs() const {
  const uint64_t constantUs = uint64_t{readConstantMs} * kMicrosPerMilli;
  const uint64_t slowestUs = 2 * constantUs + kReplyTransferSlackUs;
  uint64_t longestUs = 0;
  bool known = false;
  for (int i = 0; i < kCommandCount; ++i) {
    if (!learned_[i]) continue;
    known = true;
    longestUs = std::max(longestUs, learnedUs_[i]);
  }
  if (!known) return constantUs;
  // Example: a 3000 ms constant caps this at 6,100,000 us; a longest learned delay of 40 ms gives
  // 2 * 40,000 + 20,000 = 100,000 us, the smaller, so 100 ms.
  return std::min(slowestUs, 2 * longestUs + kPromptSlackUs);
}

void ReplyLedger::ReceivedLeft(uint32_t bytes) {
  for (Entry& entry : entries_) {
    if (bytes == 0) break;
    if (entry.state == State::Pending) continue;
    const uint32_t taken = std::min(bytes, entry.bytes);
    entry.bytes -= taken;
    bytes -= taken;
  }
  std::erase_if(entries_, [](const Entry& e) { return e.bytes == 0; });
}

void ReplyLedger::Learn(Command command, uint64_t latencyUs) {
  const auto at = static_cast<size_t>(command);
  // The learned delay only grows: the first one is taken as is, later ones keep the maximum.
  learnedUs_[at] = learned_[at] ? std::max(learnedUs_[at], latencyUs) : latencyUs;
  learned_[at] = true;
}

uint64_t ReplyLedger::PromptWaitUs(Command command) const {
  // An unlearned command reads as 0 here, giving just the 20 ms slack; IsPrompt checks learned_
  // first.
  return 2 * learnedUs_[static_cast<size_t>(command)] + kPromptSlackUs;
}

bool ReplyLedger::IsPrompt(Command command, uint64_t latencyUs) const {
  // Only a PLC whose answers take well under the read constant tells a copy's
  // answer from a late one: for a slower one a late reply can look as prompt.
  const uint64_t constantUs = uint64_t{readConstantMs} * kMicrosPerMilli;
  // With a 3000 ms constant the prompt wait must be at most 750,000 us, so a learned delay of at
  // most 365 ms.
  return learned_[static_cast<size_t>(command)] && PromptWaitUs(command) <= constantUs / 4 &&
         latencyUs <= PromptWaitUs(command);
}

void ReplyLedger::ForgetLatencies() {
  for (bool& learned : learned_) learned = false;
}
