// How failed attempts are counted and when the counters start afresh, in the
// places where a wrong count does not change the command's result on a clean
// line: the silent restart, the follow-up write, the sector models' EOT and the
// start of each erase, transfer and block.

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "catalogue/shared_state.h"
#include "protocol/block_transfer.h"
#include "protocol/bootloader_commands.h"
#include "protocol/runtime_commands.h"
#include "tests/protocol/protocol_fixture.h"
#include "tests/support/ascii_frames.h"

namespace {

using plctest::Bytes;
using plctest::Reaction;
using plctest::ScriptedLink;
using plctest::StatusReply;
using plctest::Text;

const Bytes kAck = {0x06};
const Bytes kEot = {0x04};
const Bytes kEraseRequest = Text(":006401594552415345D2\r\n");
const Bytes kFollowUp = Text(":00640159063C\r\n");

Reaction Whole(Bytes reply) { return Reaction{Reaction::kWhole, std::move(reply), 0}; }

// Plays `plan` one write at a time, noting errCounter as each write begins:
// what the panel shows while that request is on its way.
class CountingPlc {
 public:
  CountingPlc(ScriptedLink& link, std::vector<Reaction> plan) : plan_(std::move(plan)) {
    link.SetResponder([this](const Bytes&) {
      errCounterAtWrite.push_back(errCounter);
      progressAtWrite.push_back(progress);
      return next_ < plan_.size() ? plan_[next_++] : Whole(kAck);
    });
  }
  std::vector<int32_t> errCounterAtWrite;
  std::vector<int32_t> progressAtWrite;

 private:
  std::vector<Reaction> plan_;
  size_t next_ = 0;
};

// ---------------------------------------------------------------------------
// PM7-D-V2, PM7-D-V4 and PN7-MOB may restart before their answer to the erase
// request is complete: any count short of the whole reply is the restart.

class SilentRestart : public ProtocolTest {};

TEST_F(SilentRestart, AnyIncompleteReplyIsTheRestartAndClearsTheCount) {
  const Bytes whole = StatusReply(6);
  for (const char* model : {"PM7-D-V2", "PM7-D-V4", "PN7-MOB"}) {
    for (const size_t received : {size_t{0}, size_t{1}, size_t{10}, whole.size() - 1}) {
      SCOPED_TRACE(std::string(model) + ", characters received: " + std::to_string(received));
      ScriptedLink& link = Fresh(model);
      // A refusal first, so that a count left standing would show.
      link.Answer(StatusReply(0x15, 0x02, 0x03))
          .Answer(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(received)));
      EXPECT_EQ(SendErase_A(&link), 0u);
      EXPECT_EQ(link.WrittenBytes(), (std::vector<Bytes>{kEraseRequest, kEraseRequest}));
      EXPECT_EQ(errCounter, 0);
      EXPECT_EQ(totalErrCounter, 1);
    }
  }
}

TEST_F(SilentRestart, OtherModelsRetryAnIncompleteReply) {
  const Bytes whole = StatusReply(6);
  for (const char* model : {"PM7-PN7-V2", "RC28", "PM7-PN7-V4"}) {
    SCOPED_TRACE(model);
    ScriptedLink& link = Fresh(model);
    link.Answer(Bytes(whole.begin(), whole.end() - 1)).Answer(whole);
    EXPECT_EQ(SendErase_A(&link), 0u);
    EXPECT_EQ(link.WrittenBytes(), (std::vector<Bytes>{kEraseRequest, kEraseRequest, kFollowUp}));
    EXPECT_EQ(totalErrCounter, 1);
  }
}

// ---------------------------------------------------------------------------
// The follow-up to an accepted erase request is a write: when it falls short it
// counts against the six short writes, not against the six bad replies.

class FollowUpWrite : public ProtocolTest {};

TEST_F(FollowUpWrite, ShortFollowUpCountsAsAShortWrite) {
  ScriptedLink& link = Fresh("PM7-PN7-V2");
  const Reaction refusal = Whole(StatusReply(0x15, 0x02, 0x01));
  const Reaction accepted = Whole(StatusReply(0x06));
  const Reaction shortWrite{3, {}, 0};
  CountingPlc plc(link, {refusal, refusal, accepted, shortWrite, refusal, accepted, shortWrite,
                         accepted, Reaction{}});
  EXPECT_EQ(SendErase_A(&link), 0u);
  EXPECT_EQ(link.WrittenBytes(), (std::vector<Bytes>{kEraseRequest, kEraseRequest, kEraseRequest,
                                                     kFollowUp, kEraseRequest, kEraseRequest,
                                                     kFollowUp, kEraseRequest, kFollowUp}));
  // Refusals 1, 2, 3 and short writes 1, 2 each show their own count.
  EXPECT_EQ(plc.errCounterAtWrite, (std::vector<int32_t>{0, 1, 2, 0, 1, 3, 0, 2, 0}));
  EXPECT_EQ(errCounter, 0);
  EXPECT_EQ(totalErrCounter, 5);
}

TEST_F(FollowUpWrite, FiveBadRepliesAndAShortFollowUpStillLeaveAnAttempt) {
  ScriptedLink& link = Fresh("RU7");
  link.AnswerTimes(5, StatusReply(0x15, 0x02, 0x03))
      .Answer(StatusReply(0x06))
      .FallShort(1, 0)
      .Answer(StatusReply(0x06));
  EXPECT_EQ(SendErase_A(&link), 0u);
  EXPECT_EQ(link.WriteLog().size(), 9u);
  EXPECT_EQ(link.WrittenBytes().back(), kFollowUp);
  EXPECT_EQ(totalErrCounter, 6);
}

// ---------------------------------------------------------------------------
// A sector model gives each ERASE one attempt, but the EOT that ends the erase
// sequence has six of each kind like every other exchange.

class SectorEraseEot : public ProtocolTest {};

TEST_F(SectorEraseEot, HasSixShortWritesAndSixBadReplies) {
  struct Case {
    const char* name;
    uint32_t length;  // 4096: no ERASE at all, only the EOT
    std::function<void(ScriptedLink&)> eot;
    uint8_t result;
    size_t eotWrites;
    int32_t errCounter;
    uint32_t failedAttempts;
  };
  const Case cases[] = {
      {"five bad replies, then ACK", 3 * 4096,
       [](auto& l) { l.AnswerTimes(5, {0x15}).Answer(kAck); }, 0, 6, 0, 5},
      {"five short writes, five bad replies, then ACK", 3 * 4096,
       [](auto& l) { l.FallShort(5).AnswerTimes(4, {0x16}).Silence().Answer(kAck); }, 0, 11, 0, 10},
      {"six bad replies", 3 * 4096, [](auto& l) { l.AnswerTimes(6, {0x00}); }, 16, 6, 6, 6},
      {"six short writes", 3 * 4096, [](auto& l) { l.FallShort(6); }, 16, 6, 6, 6},
      {"no ERASE, five silences, then ACK", 4096, [](auto& l) { l.Silence(5).Answer(kAck); }, 0, 6,
       0, 5},
  };
  for (const char* model :
       {"KQ300", "KQ200", "PM8-PN8", "PM8-BUNDLE", "HVC-W", "KQ100", "RW8RV8"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(model) + ": " + c.name);
      ScriptedLink& link = Fresh(model);
      fileLength = c.length;
      const uint16_t erases = EraseCount(c.length);
      link.AnswerTimes(erases, kAck);
      c.eot(link);
      EXPECT_EQ(SendErase_B(&link), c.result);
      const auto written = link.WrittenBytes();
      ASSERT_EQ(written.size(), erases + c.eotWrites);
      for (size_t i = erases; i < written.size(); ++i) EXPECT_EQ(written[i], kEot) << i;
      EXPECT_EQ(errCounter, c.errCounter);
      EXPECT_EQ(totalErrCounter, c.failedAttempts);
      EXPECT_EQ(progress, c.result == 0 ? 100 : (erases - 1) * 100 / erases);
    }
  }
}

// ---------------------------------------------------------------------------
// What the panel shows at the start of the erase, of the transfer and of each
// block is that step's own count, not what the step before left.

class FreshCounters : public ProtocolTest {
 protected:
  ScriptedLink& WithImage(const char* model, uint32_t length) {
    ScriptedLink& link = Fresh(model);
    image_.assign(length, 0x3C);
    fin = image_.data();
    finEnd = image_.data() + image_.size();
    fileLength = length;
    return link;
  }
  std::vector<uint8_t> image_;
};

TEST_F(FreshCounters, EraseAndTransferStartProgressAtZero) {
  {
    SCOPED_TRACE("SendErase_B after a finished erase");
    ScriptedLink& link = WithImage("RU7", 2048);  // two ERASEs
    progress = 100;
    CountingPlc plc(link, {});
    EXPECT_EQ(SendErase_B(&link), 0);
    EXPECT_EQ(plc.progressAtWrite, (std::vector<int32_t>{0, 0, 50}));
  }
  {
    SCOPED_TRACE("SendFW after the erase left 100");
    ScriptedLink& link = WithImage("RU7", 3 * 128);
    progress = 100;
    CountingPlc plc(link, {});
    EXPECT_EQ(SendFW(&link), 0);
    EXPECT_EQ(plc.progressAtWrite, (std::vector<int32_t>{0, 25, 50, 75}));
  }
  {
    SCOPED_TRACE("SendFW whose first block is never acknowledged");
    ScriptedLink& link = WithImage("RU7", 3 * 128);
    progress = 100;
    link.Silence(6);
    EXPECT_EQ(SendFW(&link), 16);
    EXPECT_EQ(progress, 0);
  }
}

TEST_F(FreshCounters, EachBlockAndTheEotStartWithErrCounterAtZero) {
  ScriptedLink& link = WithImage("RU7", 3 * 128);
  errCounter = 4;  // left by the UPDATE exchange
  const Reaction ack = Whole(kAck);
  // Block 1; block 2 twice unanswered; block 3 once refused; then the EOT.
  CountingPlc plc(link, {ack, Reaction{}, Reaction{}, ack, Whole({0x15}), ack, ack});
  EXPECT_EQ(SendFW(&link), 0);
  EXPECT_EQ(link.WriteLog().size(), 7u);
  EXPECT_EQ(plc.errCounterAtWrite, (std::vector<int32_t>{0, 0, 1, 2, 0, 1, 0}));
  EXPECT_EQ(totalErrCounter, 3);
}

TEST_F(FreshCounters, EachEraseStartsWithErrCounterAtZero) {
  ScriptedLink& link = WithImage("RU7", 3 * 2048 - 1);  // three ERASEs
  const Reaction ack = Whole(kAck);
  CountingPlc plc(link, {ack, Whole({0x15}), Whole({0x15}), ack, Reaction{}, ack, ack});
  EXPECT_EQ(SendErase_B(&link), 0);
  EXPECT_EQ(plc.errCounterAtWrite, (std::vector<int32_t>{0, 0, 1, 2, 0, 1, 0}));
  EXPECT_EQ(totalErrCounter, 3);
}

}  // namespace
