#include "link/exchange.h"

#include <algorithm>

namespace {

constexpr uint64_t kMicrosPerMilli = 1000;

bool Stopping() { return CurrentRunListener().StopRequested(); }

// Waits up to `untilUs` on the link's clock for up to `bytes` and drops what
// comes; one read, with the read constant borrowed for it (see Lend).
uint32_t ReadOnce(Link* link, uint32_t bytes, uint64_t untilUs) {
  const uint64_t now = link->NowMicros();
  if (now >= untilUs || bytes == 0) return 0;
  const uint64_t leftMs = (untilUs - now + kMicrosPerMilli - 1) / kMicrosPerMilli;
  link->SetTimeouts(CommandTimeouts(static_cast<uint32_t>(std::min<uint64_t>(leftMs, kMaxDword - 1))));
  uint8_t sink[32];
  return link->Read(sink, std::min<uint32_t>(bytes, sizeof sink));
}

// The command's own read constant again after the waits that borrowed it.
class Lend {
 public:
  explicit Lend(Link* link) : link_(link), constantMs_(link->replies.readConstantMs) {}
  ~Lend() { link_->SetTimeouts(CommandTimeouts(constantMs_)); }
  Lend(const Lend&) = delete;
  Lend& operator=(const Lend&) = delete;

 private:
  Link* link_;
  uint32_t constantMs_;
};

// Replies left owing by an exchange that failed are waited for before the
// next request goes out: nothing says the PLC dropped those requests. A reply
// that comes answers a request that could still be answered then.
void WaitForLeftReplies(Link* link) {
  ReplyLedger& ledger = link->replies;
  ledger.Expire(link->NowMicros());
  if (ledger.LeftBytesToWaitFor() == 0) return;
  {
    Lend lend(link);
    while (!Stopping()) {
      const uint32_t got =
          ReadOnce(link, ledger.OldestReplyBytes(true), ledger.LatestDeadlineUs(true));
      if (got == 0) break;  // the whole wait passed, or the link is gone
      ledger.Expire(link->NowMicros());
      ledger.ReceivedLeft(got);
    }
  }
  ledger.StopWaitingForLeft();
}

// The exchange has its answer after retries. `oldestUnansweredUs`: the first
// write whose reply had not come before the answer.
void CollectCopiesReplies(Link* link, Command command, uint64_t oldestUnansweredUs,
                          uint64_t lastWriteUs, uint64_t answeredUs) {
  ReplyLedger& ledger = link->replies;
  if (ledger.PendingBytes() == 0) return;
  // The answer came as promptly after the last copy as this command's do: the
  // copies' own replies came before it or were lost, but for one queued just
  // behind it. Otherwise it may be the first copy's, and the last copy's reply
  // comes as late after that copy.
  const bool prompt = ledger.IsPrompt(command, answeredUs - lastWriteUs);
  const uint64_t untilUs = prompt ? answeredUs + ledger.PromptWaitUs(command)
                                  : lastWriteUs + (answeredUs - oldestUnansweredUs) +
                                        uint64_t{ledger.readConstantMs} * kMicrosPerMilli;
  {
    Lend lend(link);
    while (!Stopping()) {
      const uint32_t got = ReadOnce(link, ledger.OldestReplyBytes(false), untilUs);
      if (got == 0) break;
      ledger.Expire(link->NowMicros());
      ledger.Received(got);
    }
  }
  ledger.LeavePending(false);
}

AttemptFailure WhyBad(uint32_t countRead, uint32_t replyLength) {
  if (countRead == 0) return AttemptFailure::NoAnswer;
  return countRead < replyLength ? AttemptFailure::IncompleteAnswer : AttemptFailure::BadReply;
}

}  // namespace

ExchangeResult Exchange(Link* link, const uint8_t* request, uint32_t requestLength,
                        uint8_t* reply, uint32_t replyLength, JudgeRef judge,
                        ExchangeOptions options) {
  RunListener& listener = CurrentRunListener();
  bool discardFirst = false;
  if (link != nullptr) {
    WaitForLeftReplies(link);
    // A reply owed to an earlier exchange may be queued already.
    discardFirst = link->replies.HasLeftDebt();
  }
  const bool hadDebt = discardFirst;
  uint8_t writeFailures = 0;
  uint8_t replyFailures = 0;
  bool retry = false;
  auto fail = [&](uint8_t& failures, AttemptFailure why) {
    ++failures;
    errCounter = failures;
    ++totalErrCounter;
    listener.AttemptFailed(FailedAttempt{options.command, why, failures, options.maxFailures});
  };
  // A device the system says is gone will not answer another attempt.
  auto lost = [&] {
    const int error = link != nullptr ? link->LostError() : 0;
    if (error == 0 || !listener.EndsOnLostLink()) return false;
    if (!link->replies.lostTold) listener.LinkLost(error, flashStatus != 0);
    link->replies.lostTold = true;
    return true;
  };
  while (writeFailures < options.maxFailures && replyFailures < options.maxFailures) {
    if (Stopping()) break;
    if (retry || discardFirst) LinkPurge(link);
    const bool firstWrite = !retry;
    retry = true;
    discardFirst = false;
    const uint64_t writeUs = link != nullptr ? link->NowMicros() : 0;
    // The invalid (null) link takes nothing, whatever the request's length.
    if (LinkWrite(link, request, requestLength) != requestLength || link == nullptr) {
      if (Stopping()) break;
      fail(writeFailures, AttemptFailure::ShortWrite);
      if (lost()) break;
      continue;
    }
    ReplyLedger& ledger = link->replies;
    // A copy written longer ago than the slowest PLC takes is not answered by what comes now.
    ledger.Expire(writeUs);
    ledger.Owe(writeUs, replyLength);
    errCounter = replyFailures;
    if (options.clearReplyBeforeRead) std::memset(reply, 0, replyLength);
    const uint64_t oldestUnansweredUs = ledger.FirstPendingWriteUs();
    const uint32_t countRead = LinkRead(link, reply, replyLength);
    const uint64_t answeredUs = link->NowMicros();
    if (Stopping()) break;
    ledger.Expire(answeredUs);
    ledger.Received(countRead);
    switch (judge(countRead)) {
      case Verdict::AcceptUnanswered:
        // The PLC restarted: nothing it was asked before will be answered.
        ledger.ForgetPending();
        listener.Answered(options.command);
        return ExchangeResult::Accepted;
      case Verdict::Accept:
        if (firstWrite && !hadDebt && ledger.PendingBytes() == 0) {
          ledger.Learn(options.command, answeredUs - writeUs);
        }
        CollectCopiesReplies(link, options.command, oldestUnansweredUs, writeUs, answeredUs);
        listener.Answered(options.command);
        return ExchangeResult::Accepted;
      case Verdict::Stop:
        ledger.LeavePending(true);
        return ExchangeResult::Stopped;
      case Verdict::ShortWrite:
        fail(writeFailures, AttemptFailure::ShortWrite);
        break;
      case Verdict::BadReply:
        fail(replyFailures, WhyBad(countRead, replyLength));
        break;
    }
    if (lost()) break;
  }
  if (link != nullptr) link->replies.LeavePending(true);
  return Stopping() ? ExchangeResult::Interrupted : ExchangeResult::Failed;
}

bool ReplyDebtSettled(Link* link) {
  if (link == nullptr) return true;
  ReplyLedger& ledger = link->replies;
  const uint64_t now = link->NowMicros();
  ledger.Expire(now);
  // A reply given up on may have come after all, and been taken for a later
  // request's: every answer since would then be one late, and the last
  // request's own answer still to come.
  if (!ledger.HasLeftDebt() && !ledger.EverGaveUp()) return true;
  const uint64_t untilUs = now + ledger.ClosingWaitUs();
  bool quiet = true;
  {
    Lend lend(link);
    quiet = ReadOnce(link, 1, untilUs) == 0;
  }
  ledger.Clear();
  return quiet;
}
