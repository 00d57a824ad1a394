// The retry-and-count rule every command shares, driven through a trivial
// command: request "REQ", a 3-byte reply accepted only when it is "OK!".
#include "link/exchange.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "catalogue/shared_state.h"
#include "tests/support/scripted_link.h"

namespace {

using plctest::Bytes;
using plctest::ScriptedLink;
using plctest::Text;

constexpr uint32_t kReplyLength = 3;
constexpr int32_t kTotalBefore = 100;

struct Outcome {
  ExchangeResult result;
  uint8_t reply[kReplyLength];
};

Outcome RunExchange(ScriptedLink& link, ExchangeOptions options = {}) {
  link.SetTimeouts(CommandTimeouts(3000));
  const Bytes request = Text("REQ");
  Outcome run{ExchangeResult::Failed, {}};
  run.result = Exchange(
      &link, request.data(), static_cast<uint32_t>(request.size()), run.reply, kReplyLength,
      [&](uint32_t countRead) {
        const bool ok =
            countRead == kReplyLength && Bytes(run.reply, run.reply + kReplyLength) == Text("OK!");
        if (countRead == kReplyLength && run.reply[0] == 'X') return Verdict::Stop;
        return ok ? Verdict::Accept : Verdict::BadReply;
      },
      options);
  return run;
}

class ExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSharedState();
    errCounter = 9;  // left over from a previous exchange
    totalErrCounter = kTotalBefore;
  }
};

struct DisciplineCase {
  const char* name;
  std::function<void(ScriptedLink&)> script;
  ExchangeResult result;
  size_t writes;
  size_t reads;
  int32_t errCounter;
  int32_t totalAdded;
  uint64_t virtualMs;
};

TEST_F(ExchangeTest, RetriesAndCountsAsTheDisciplineSays) {
  const DisciplineCase cases[] = {
      {"no answer at all", [](ScriptedLink& l) { l.Silence(6); }, ExchangeResult::Failed, 6, 6, 6,
       6, 18000},
      {"every write short", [](ScriptedLink& l) { l.FallShort(6, 2); }, ExchangeResult::Failed, 6,
       0, 6, 6, 18000},
      {"5 short writes, then 6 bad replies",
       [](ScriptedLink& l) { l.FallShort(5).AnswerTimes(6, Text("NO!")); }, ExchangeResult::Failed,
       11, 6, 6, 11, 15000},
      {"a short reply is bad", [](ScriptedLink& l) { l.AnswerTimes(6, Text("OK")); },
       ExchangeResult::Failed, 6, 6, 6, 6, 0},
      {"good reply at the first attempt", [](ScriptedLink& l) { l.Answer(Text("OK!")); },
       ExchangeResult::Accepted, 1, 1, 0, 0, 0},
      {"five bad replies, then a good one",
       [](ScriptedLink& l) { l.AnswerTimes(5, Text("NO!")).Answer(Text("OK!")); },
       ExchangeResult::Accepted, 6, 6, 5, 5, 0},
      // The late reply (3500 ms) may be the first request's: the copy's own
      // reply, never coming, is waited for until the copy's write plus that
      // delay plus a read constant.
      {"late reply taken by the retry's read",
       [](ScriptedLink& l) { l.Answer(Text("OK!"), 3500).Silence(); }, ExchangeResult::Accepted, 2,
       3, 1, 1, 9500},
      {"a stop verdict ends it uncounted",
       [](ScriptedLink& l) { l.Answer(Text("NO!")).Answer(Text("XXX")); }, ExchangeResult::Stopped,
       2, 2, 1, 1, 0},
  };
  for (const DisciplineCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    ScriptedLink link;
    c.script(link);
    const Outcome run = RunExchange(link);
    EXPECT_EQ(run.result, c.result);
    EXPECT_EQ(link.WriteLog().size(), c.writes);
    EXPECT_EQ(link.ReadLog().size(), c.reads);
    EXPECT_EQ(errCounter, c.errCounter);
    EXPECT_EQ(totalErrCounter - kTotalBefore, c.totalAdded);
    EXPECT_EQ(link.NowMillis(), c.virtualMs);
    for (const auto& write : link.WriteLog()) EXPECT_EQ(write.bytes, Text("REQ"));
    for (const auto& read : link.ReadLog()) EXPECT_EQ(read.asked, kReplyLength);
  }
}

TEST_F(ExchangeTest, SingleAttemptGivesUpAfterOneFailure) {
  ScriptedLink link;
  link.Silence(2);
  const Outcome run = RunExchange(link, ExchangeOptions{.maxFailures = 1});
  EXPECT_EQ(run.result, ExchangeResult::Failed);
  EXPECT_EQ(link.WriteLog().size(), 1u);
  EXPECT_EQ(errCounter, 1);
  EXPECT_EQ(totalErrCounter, kTotalBefore + 1);
}

TEST_F(ExchangeTest, ClearsTheReplyBeforeEveryReadOnlyWhenAsked) {
  for (const bool clear : {false, true}) {
    SCOPED_TRACE(clear);
    ScriptedLink link;
    link.Answer(Text("NO!")).AnswerTimes(5, Text("N"));  // short replies after a whole one
    const Outcome run = RunExchange(link, ExchangeOptions{.clearReplyBeforeRead = clear});
    // After the short last reply the buffer holds what came and, when cleared,
    // zeros after it; otherwise the earlier reply's tail.
    EXPECT_EQ(run.reply[0], 'N');
    EXPECT_EQ(run.reply[1], clear ? 0 : 'O');
  }
}

// A reply that belongs to an earlier attempt never answers a later request.
// Two exchanges back to back, as two blocks are; the second must read its own
// reply whatever the timing of the first's.
struct LateCase {
  const char* name;
  std::function<void(ScriptedLink&)> script;  // the first exchange's writes, then the second's
  uint64_t addedMs;   // virtual time beyond the first exchange's accepting read
  size_t collectReads;
};

Outcome RunExchangeOn(ScriptedLink& link, const char* request, const char* accepted) {
  const Bytes bytes = Text(request);
  Outcome run{ExchangeResult::Failed, {}};
  run.result = Exchange(&link, bytes.data(), static_cast<uint32_t>(bytes.size()), run.reply,
                        kReplyLength, [&](uint32_t countRead) {
                          return countRead == kReplyLength &&
                                         Bytes(run.reply, run.reply + kReplyLength) == Text(accepted)
                                     ? Verdict::Accept
                                     : Verdict::BadReply;
                        });
  return run;
}

TEST_F(ExchangeTest, AReplyOwedByAnEarlierAttemptNeverAnswersTheNextExchange) {
  // The PLC answers every request with the same "OK!" (as the bootloader's
  // ACK): only the count of replies tells which request one belongs to. The
  // second exchange's reply is "OK!" too, and its PLC answers it after 100 ms;
  // a stale "OK!" still queued would be read at once instead.
  const LateCase cases[] = {
      {"late, then the copy answered at once",
       [](ScriptedLink& l) { l.Answer(Text("OK!"), 3500).Answer(Text("OK!")); }, 0, 1},
      {"late, the copy never answered", [](ScriptedLink& l) { l.Answer(Text("OK!"), 3500).Silence(); },
       6000, 1},
      // The first request is too old to be answered by what comes at 6500 ms;
      // its reply and the third's settle the two copies.
      {"later than the retry's read, the third copy answered",
       [](ScriptedLink& l) { l.Answer(Text("OK!"), 6500).Silence().Answer(Text("OK!")); }, 0, 1},
      {"late, the copy answered late too",
       [](ScriptedLink& l) { l.Answer(Text("OK!"), 3500).Answer(Text("OK!"), 3500); }, 3000, 1},
  };
  for (const LateCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    ScriptedLink link;
    link.SetTimeouts(CommandTimeouts(3000));
    c.script(link);
    link.Answer(Text("OK!"), 100);  // the second exchange
    EXPECT_EQ(RunExchangeOn(link, "ONE", "OK!").result, ExchangeResult::Accepted);
    const size_t attemptReads = link.WriteLog().size();
    const uint64_t acceptedAt = link.ReadLog()[attemptReads - 1].endMicros;
    EXPECT_LE(link.NowMicros() - acceptedAt, c.addedMs * 1000 + 1000);
    EXPECT_GE(link.NowMicros() - acceptedAt, c.addedMs * 1000);
    EXPECT_EQ(link.ReadLog().size() - attemptReads, c.collectReads);

    const uint64_t secondStart = link.NowMillis();
    EXPECT_EQ(RunExchangeOn(link, "TWO", "OK!").result, ExchangeResult::Accepted);
    EXPECT_EQ(link.NowMillis() - secondStart, 100u) << "read a stale reply";
    EXPECT_EQ(link.QueuedBytes(), 0u);
  }
}

// A PLC whose answers came at once: a late answer that came as promptly after
// the copy is taken as the copy's, and the copy's own reply, queued just after
// it, as a debt left open. The next exchange drops it before its request goes
// out, so it reads its own answer at its first attempt.
TEST_F(ExchangeTest, AnOpenDebtIsDroppedBeforeTheNextRequest) {
  ScriptedLink link;
  link.SetTimeouts(CommandTimeouts(3000));
  link.Answer(Text("OK!"), 1);                                  // learns: 1 ms
  link.Answer(Text("OK!"), 3010).Answer(Text("OK!"), 1);        // late, then the copy's behind it
  link.Answer(Text("YES"), 5);
  ASSERT_EQ(RunExchangeOn(link, "ONE", "OK!").result, ExchangeResult::Accepted);
  ASSERT_EQ(RunExchangeOn(link, "TWO", "OK!").result, ExchangeResult::Accepted);
  const int32_t totalBefore = totalErrCounter;
  EXPECT_EQ(RunExchangeOn(link, "SIX", "YES").result, ExchangeResult::Accepted);
  EXPECT_EQ(totalErrCounter, totalBefore) << "read the copy's stale reply first";
  EXPECT_EQ(link.WriteLog().back().bytes, Text("SIX"));
  EXPECT_EQ(link.WriteLog().size(), 4u);
}

// Told what a front end that can end a run early is told.
class LostLinkListener final : public RunListener {
 public:
  explicit LostLinkListener(bool endsOnLostLink) : endsOnLostLink_(endsOnLostLink) {}
  void LinkLost(int osError, bool eraseBegun) override {
    told.push_back(osError);
    afterErase = eraseBegun;
  }
  bool EndsOnLostLink() const override { return endsOnLostLink_; }
  std::vector<int> told;
  bool afterErase = false;

 private:
  bool endsOnLostLink_;
};

// A device the system says is gone: a front end that asks for it ends the
// exchange after the attempt that found out, and hears of it once for the
// link; the window (no such listener) keeps its six and six.
TEST_F(ExchangeTest, ALostLinkEndsTheExchangeAtOnceWhenTheFrontEndAsks) {
  for (const bool ends : {true, false}) {
    SCOPED_TRACE(ends ? "ends on a lost link" : "the window");
    SetUp();
    LostLinkListener listener(ends);
    SetRunListener(&listener);
    flashStatus = 2;
    ScriptedLink link;
    link.SetTimeouts(CommandTimeouts(3000));
    link.Lose(5);  // EIO
    EXPECT_EQ(RunExchangeOn(link, "ONE", "OK!").result, ExchangeResult::Failed);
    EXPECT_EQ(RunExchangeOn(link, "TWO", "OK!").result, ExchangeResult::Failed);
    EXPECT_EQ(link.WriteLog().size(), ends ? 2u : 12u);
    EXPECT_EQ(listener.told, ends ? std::vector<int>{5} : std::vector<int>{});
    EXPECT_EQ(listener.afterErase, ends);
    SetRunListener(nullptr);
  }
}

TEST_F(ExchangeTest, ACleanAnswerAddsNoCallAndNoWait) {
  ScriptedLink link;
  link.SetTimeouts(CommandTimeouts(3000));
  link.Answer(Text("OK!"), 20).Answer(Text("OK!"), 20);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(RunExchangeOn(link, "REQ", "OK!").result, ExchangeResult::Accepted);
  EXPECT_EQ(link.NowMillis(), 40u);
  EXPECT_TRUE(link.PurgeLog().empty());
  EXPECT_EQ(link.ReadLog().size(), 2u);
  EXPECT_EQ(link.replies.OwedBytes(), 0u);
}

TEST_F(ExchangeTest, ARetryDiscardsWhatIsQueuedBeforeItWrites) {
  ScriptedLink link;
  link.SetTimeouts(CommandTimeouts(3000));
  // A bad reply with noise after it: the noise must not start the next read.
  link.Answer(Text("NO!??")).Answer(Text("OK!"));
  EXPECT_EQ(RunExchangeOn(link, "REQ", "OK!").result, ExchangeResult::Accepted);
  ASSERT_EQ(link.PurgeLog().size(), 1u);
  EXPECT_EQ(link.PurgeLog()[0].discarded, Text("??"));
  ASSERT_EQ(link.Calls().size(), 6u);  // time-outs, write, read, purge, write, read
  EXPECT_EQ(link.Calls()[3].kind, plctest::LinkCallKind::Purge);  // before the second write
  EXPECT_EQ(link.Calls()[4].kind, plctest::LinkCallKind::Write);
}

TEST_F(ExchangeTest, ARestartTakenAsTheAnswerOwesNothing) {
  ScriptedLink link;
  link.SetTimeouts(CommandTimeouts(3000));
  link.Answer(Text("NO!")).Answer(Text("O"));  // cut short by the restart
  uint8_t reply[kReplyLength] = {};
  const Bytes request = Text("REQ");
  const ExchangeResult result =
      Exchange(&link, request.data(), 3, reply, kReplyLength, [&](uint32_t countRead) {
        return countRead == kReplyLength ? Verdict::BadReply : Verdict::AcceptUnanswered;
      });
  EXPECT_EQ(result, ExchangeResult::Accepted);
  EXPECT_EQ(link.ReadLog().size(), 2u);  // no wait for the rest of a reply that will not come
  EXPECT_EQ(link.replies.OwedBytes(), 0u);
}

TEST_F(ExchangeTest, AFailedExchangeLeavesItsDebtToTheNextOne) {
  ScriptedLink link;
  link.SetTimeouts(CommandTimeouts(3000));
  link.Silence(6);
  EXPECT_EQ(RunExchangeOn(link, "ONE", "OK!").result, ExchangeResult::Failed);
  // Nothing more is waited for when nothing follows.
  EXPECT_EQ(link.NowMillis(), 18000u);
  EXPECT_EQ(link.ReadLog().size(), 6u);
  // Only the last two requests may still be answered (twice the read
  // constant and a reply's time on the line after their writes).
  EXPECT_EQ(link.replies.OwedBytes(), 6u);
  // The sixth request's reply comes late: the next exchange writes once it
  // has come, the fifth's being too old by then to come at all.
  link.Arrive(Text("OK!"), 500);
  link.Answer(Text("OK!"), 10);
  EXPECT_EQ(RunExchangeOn(link, "TWO", "OK!").result, ExchangeResult::Accepted);
  EXPECT_EQ(link.WriteLog().back().atMicros, 18500u * 1000u);
  EXPECT_EQ(link.QueuedBytes(), 0u);
  EXPECT_EQ(link.replies.OwedBytes(), 0u);
}

}  // namespace
