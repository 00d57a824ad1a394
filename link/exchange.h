#pragma once
// The exchange discipline shared by every command of both stages: write the
// request, read the whole expected reply, judge it; retry until six writes have
// fallen short or six replies were bad, counting every failed attempt in
// errCounter and totalErrCounter. There is no pause between attempts but the
// read's own waiting.
//
// A PLC may answer an attempt after its read has ended, and the bootloader's
// one-byte ACK does not say which request it answers. So the link keeps count
// of the reply bytes its written requests may still draw; a retry discards what
// is queued before it writes, and once an exchange has its answer, the replies
// still owed are collected (up to one read constant after the last of them
// came) before anything else is written. A first-attempt answer owes nothing:
// a clean run makes no extra call and waits no extra time.

#include <cstdint>
#include <cstring>

#include "catalogue/shared_state.h"
#include "link/link.h"

// What the command makes of one reply.
enum class Verdict {
  Accept,      // the exchange has succeeded
  // Also success, for a PLC that restarts instead of answering: the reply it
  // cut short will never be finished.
  AcceptUnanswered,
  BadReply,    // count it and send the request again
  ShortWrite,  // a write the command made after the read fell short: count it as one
  Stop,        // end the exchange at once, uncounted (e.g. the PLC's flash write error)
};

enum class ExchangeResult { Accepted, Failed, Stopped };

struct ExchangeOptions {
  uint8_t maxFailures = 6;            // of either kind; 1 gives a single attempt
  bool clearReplyBeforeRead = false;  // stage-1 commands clear their buffer before every read
};

// Reads and drops the replies that earlier attempts on `link` may still draw.
// Each read waits up to the read constant in force; it ends when all have come
// or a read finds nothing.
inline void CollectOwedReplies(Link* link) {
  uint8_t sink[32];
  while (link != nullptr && link->owedReplyBytes > 0) {
    const uint32_t want = link->owedReplyBytes < sizeof sink ? link->owedReplyBytes : sizeof sink;
    const uint32_t got = LinkRead(link, sink, want);
    if (got == 0) break;
    link->owedReplyBytes -= got < link->owedReplyBytes ? got : link->owedReplyBytes;
  }
  if (link != nullptr) link->owedReplyBytes = 0;
}

// `judge(countRead)` sees the reply in `reply` and returns the verdict. The read
// never asks for more than `replyLength`, the size of the caller's buffer.
template <typename Judge>
ExchangeResult Exchange(Link* link, const uint8_t* request, uint32_t requestLength,
                        uint8_t* reply, uint32_t replyLength, Judge&& judge,
                        ExchangeOptions options = {}) {
  // Left owing by a failed exchange whose caller went on (a register read).
  if (link != nullptr && link->owedReplyBytes > 0) {
    CollectOwedReplies(link);
    LinkPurge(link);
  }
  uint8_t writeFailures = 0;
  uint8_t replyFailures = 0;
  bool retry = false;
  while (writeFailures < options.maxFailures && replyFailures < options.maxFailures) {
    if (retry) LinkPurge(link);
    retry = true;
    // The invalid (null) link takes nothing, whatever the request's length.
    if (LinkWrite(link, request, requestLength) != requestLength || link == nullptr) {
      ++writeFailures;
      errCounter = writeFailures;
      ++totalErrCounter;
      continue;
    }
    link->owedReplyBytes += replyLength;
    errCounter = replyFailures;
    if (options.clearReplyBeforeRead) std::memset(reply, 0, replyLength);
    const uint32_t countRead = LinkRead(link, reply, replyLength);
    link->owedReplyBytes -= countRead < link->owedReplyBytes ? countRead : link->owedReplyBytes;
    switch (judge(countRead)) {
      case Verdict::AcceptUnanswered:
        link->owedReplyBytes -= replyLength - countRead;
        [[fallthrough]];
      case Verdict::Accept:
        // The copies sent before this one may still be answered.
        if (link->owedReplyBytes > 0) CollectOwedReplies(link);
        return ExchangeResult::Accepted;
      case Verdict::Stop:
        return ExchangeResult::Stopped;
      case Verdict::ShortWrite:
        ++writeFailures;
        errCounter = writeFailures;
        ++totalErrCounter;
        break;
      case Verdict::BadReply:
        ++replyFailures;
        errCounter = replyFailures;
        ++totalErrCounter;
        break;
    }
  }
  return ExchangeResult::Failed;
}
