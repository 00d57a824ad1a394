#pragma once
// The exchange discipline shared by every command of both stages: write the
// request, read the whole expected reply, judge it; retry until six writes have
// fallen short or six replies were bad, counting every failed attempt in
// errCounter and totalErrCounter. There is no pause between attempts but the
// read's own waiting.
//
// Whom a reply answers. A PLC may answer an attempt after its read has ended,
// and the bootloader's one-byte ACK does not say which request it answers, so
// the link's ledger keeps every write whose reply has not come:
// - a retry discards what is queued before it writes;
// - an answer taken after retries is the last copy's when it came as promptly
//   as this command's first-attempt answers have come on this link, on a PLC
//   that answers in well under the read constant; the earlier copies' replies
//   were then lost, but for one queued just behind it, waited for as long as a
//   prompt answer takes. Otherwise it may be the first copy's, and the copies'
//   replies are collected until the last copy was written plus the delay the
//   answer showed since the first one, plus the read constant. Either wait
//   ends at once when they have all come.
// - a debt not collected stays open until it can no longer be paid (twice the
//   read constant after its write): until then every exchange discards what is
//   queued before it writes. Once a debt was given up on, the run's end checks
//   that nothing more comes after the last answer (ReplyDebtSettled): a reply
//   taken for a later request's would leave that one's still to come.
// A first-attempt answer owes nothing: a clean run makes no extra call and
// waits no extra time.

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "catalogue/shared_state.h"
#include "link/link.h"
#include "link/run_listener.h"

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

enum class ExchangeResult { Accepted, Failed, Stopped, Interrupted };

struct ExchangeOptions {
  Command command = Command::Handshake;
  uint8_t maxFailures = 6;            // of either kind; 1 gives a single attempt
  bool clearReplyBeforeRead = false;  // stage-1 commands clear their buffer before every read
};

// A reference to the caller's judge, without copying or allocating it.
class JudgeRef {
 public:
  template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, JudgeRef>>>
  JudgeRef(F&& judge)  // NOLINT: converts from any callable
      : object_(static_cast<void*>(&judge)), call_([](void* o, uint32_t countRead) {
          return (*static_cast<std::remove_reference_t<F>*>(o))(countRead);
        }) {}
  Verdict operator()(uint32_t countRead) const { return call_(object_, countRead); }

 private:
  void* object_;
  Verdict (*call_)(void*, uint32_t);
};

// `judge(countRead)` sees the reply in `reply` and returns the verdict. The read
// never asks for more than `replyLength`, the size of the caller's buffer.
ExchangeResult Exchange(Link* link, const uint8_t* request, uint32_t requestLength,
                        uint8_t* reply, uint32_t replyLength, JudgeRef judge,
                        ExchangeOptions options = {});

// At the end of a run that is about to be told a success, when a reply owed
// was ever given up on: waits as long as this PLC's answers take
// (ReplyLedger::ClosingWaitUs); true when nothing came, false when a byte
// arrived (the replies were shifted and the answers taken may be stale).
bool ReplyDebtSettled(Link* link);
