#pragma once
// The replies that requests written on one link may still draw. A PLC may
// answer an attempt after its read has ended, and the bootloader's one-byte
// ACK does not say which request it answers; so every write is entered here
// with its time until its whole reply has come, or until it can no longer come
// (twice the read constant after the write: the slowest PLC the exchange
// waits for).

#include <cstdint>
#include <vector>

#include "link/run_listener.h"

class ReplyLedger {
 public:
  // The read constant of the command in progress (LinkSetTimeouts notes it).
  uint32_t readConstantMs = 3000;
  // The listener has been told that this link is gone.
  bool lostTold = false;

  // --- the exchange in progress ---
  void Owe(uint64_t writtenUs, uint32_t bytes);
  // Bytes read by the exchange in progress answer its own oldest writes.
  void Received(uint32_t bytes);
  uint32_t PendingBytes() const;
  // The length of the oldest reply still owed (`left`: by earlier exchanges;
  // else by the one in progress), 0 when none: a wait asks for one reply at a
  // time, since a read waits for the whole count it asks.
  uint32_t OldestReplyBytes(bool left) const;
  uint64_t FirstPendingWriteUs() const;
  // The replies still pending will never come (the PLC restarted).
  void ForgetPending();
  // The exchange ends: what it still owes is left to the ones after it.
  // `waitFor`: the next exchange waits for it before it writes (the exchange
  // failed, so nothing says the PLC dropped those requests).
  void LeavePending(bool waitFor);

  // Drops the entries whose replies can no longer come by `nowUs`.
  void Expire(uint64_t nowUs);

  // --- debts left by earlier exchanges ---
  bool HasLeftDebt() const;
  uint32_t LeftBytesToWaitFor() const;
  // The last moment a left reply can still come (0 when none is owed);
  // `waitedOnly`: of those the next exchange waits for.
  uint64_t LatestDeadlineUs(bool waitedOnly = false) const;
  // The earlier debts have been waited for: the rest stays open until expiry.
  void StopWaitingForLeft();
  void ReceivedLeft(uint32_t bytes);
  // Whether a reply owed was ever given up on (taken as lost, or waited for
  // in vain) since the last Clear: a reply taken since may have been it.
  bool EverGaveUp() const { return gaveUp_; }
  // How long the end of a run waits for a byte that would show the replies
  // shifted: as long as this PLC's slowest prompt answer could take, twice the
  // longest first-attempt delay seen (never more than the slowest PLC waited
  // for); one read constant while nothing is known of it.
  uint64_t ClosingWaitUs() const;
  void Clear() {
    entries_.clear();
    gaveUp_ = false;
  }
  // Every byte still owed, by the exchange in progress and earlier ones.
  uint32_t OwedBytes() const;

  // --- what the PLC has shown ---
  // The delay of a reply that could only answer one write.
  void Learn(Command command, uint64_t latencyUs);
  // Whether `latencyUs` after the last write is as prompt as this command's
  // replies have been, on a PLC whose answers take well under the read
  // constant; false while nothing is known of it.
  bool IsPrompt(Command command, uint64_t latencyUs) const;
  // How long a prompt answer of this command may take: twice the longest
  // first-attempt delay seen, and a line's jitter.
  uint64_t PromptWaitUs(Command command) const;
  // Another program answers from now on (the PLC restarted into its bootloader).
  void ForgetLatencies();

 private:
  enum class State : uint8_t { Pending, LeftWaited, LeftOpen };
  struct Entry {
    uint64_t writtenUs;
    uint64_t expiresUs;
    uint32_t bytes;
    State state;
  };
  std::vector<Entry> entries_;
  uint64_t learnedUs_[kCommandCount] = {};
  bool learned_[kCommandCount] = {};
  bool gaveUp_ = false;
};
