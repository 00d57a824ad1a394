// Each command sets its own time-outs when it starts. Every case starts from a
// fresh link whose time-outs were never set, so a command that forgets its own
// cannot pass by leaning on the value an earlier command left behind.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "catalogue/shared_state.h"
#include "protocol/block_transfer.h"
#include "protocol/bootloader_commands.h"
#include "protocol/runtime_commands.h"
#include "tests/protocol/protocol_fixture.h"
#include "tests/support/ascii_frames.h"

namespace {

using plctest::Bytes;
using plctest::LinkCallKind;
using plctest::ScriptedLink;
using plctest::StatusReply;

// Written out field by field: interval MAXDWORD, no multipliers.
constexpr LinkTimeouts kProbe{0xFFFFFFFFu, 0, 200, 0, 200};
// Same form as kProbe, which only DummyComm expects, but with 3000 ms read and write constants.
constexpr LinkTimeouts kCommand{0xFFFFFFFFu, 0, 3000, 0, 3000};

// One command under test: the model to select, the replies to queue before it runs, the call
// itself, and the single time-out setting it must make.
struct Case {
  const char* command;
  const char* model;
  std::function<void(ScriptedLink&)> script;  // a PLC that answers at once
  std::function<void(ScriptedLink&)> run;
  LinkTimeouts expected;
};

class CommandTimeouts : public ProtocolTest {
 protected:
  // 384 bytes of 0x5A, the image SendErase_B and SendFW read through fin, finEnd and fileLength.
  std::vector<uint8_t> image_ = std::vector<uint8_t>(3 * 128, 0x5A);
};

TEST_F(CommandTimeouts, EveryCommandSetsItsOwnBeforeItsFirstWrite) {
  // DummyComm gets no reply at all, yet its time-outs must still be set before its first write.
  const Case cases[] = {
      {"DummyComm", "RU7", [](auto&) {}, [](auto& l) { DummyComm(&l); }, kProbe},
      {"ConfirmComm", "RU7", [](auto& l) { l.Answer(StatusReply(5)); },
       [](auto& l) { EXPECT_EQ(ConfirmComm(&l), 5u); }, kCommand},
      {"CheckID_A", "RU7", [](auto& l) { l.Answer(StatusReply(6, 0x00, 0x0E)); },
       [](auto& l) { EXPECT_EQ(CheckID_A(&l), 0u); }, kCommand},
      {"READ_D1386", "PM7-PN7-V2", [](auto& l) { l.Answer(plctest::RegisterReply(7)); },
       [](auto& l) { EXPECT_EQ(READ_D1386(&l), 7u); }, kCommand},
      {"READ_D1001", "PM7-PN7-V2", [](auto& l) { l.Answer(plctest::RegisterReply(7)); },
       [](auto& l) { EXPECT_EQ(READ_D1001(&l), 7u); }, kCommand},
      {"READ_D1148", "RC7", [](auto& l) { l.Answer(plctest::RegisterReply(7)); },
       [](auto& l) { EXPECT_EQ(READ_D1148(&l), 7u); }, kCommand},
      {"read_fu_version_A", "KQ200", [](auto& l) { l.Answer(StatusReply(0x12)); },
       [](auto&) { EXPECT_EQ(read_fu_version_A(), 0x12u); }, kCommand},
      {"SendErase_A", "RU7", [](auto& l) { l.Answer(StatusReply(6)); },
       [](auto& l) { EXPECT_EQ(SendErase_A(&l), 0u); }, kCommand},
      {"CheckID_B", "RU7",
       [](auto& l) {
         // Accepted on the first attempt, so one exchange is enough.
         l.Answer({0x06, 0x00, 0x0E});
       },
       [](auto& l) { EXPECT_EQ(CheckID_B(&l), 0); }, kCommand},
      {"read_fu_version_B", "KQ200",
       [](auto& l) {
         // 0x01 then 0x20 gives version 0x12: the low nibble of the first byte, then the high
         // nibble of the second.
         l.Answer({0x06, 0x01, 0x20});
       },
       [](auto&) { EXPECT_EQ(read_fu_version_B(), 0); }, kCommand},
      {"SendErase_B", "RU7", [this](auto& l) { AckEverything(l); }, [](auto& l) { EXPECT_EQ(SendErase_B(&l), 0); },
       kCommand},
      {"SendUpdate", "RU7", [this](auto& l) { AckEverything(l); }, [](auto& l) { EXPECT_EQ(SendUpdate(&l), 0); }, kCommand},
      {"SendFW", "RU7", [this](auto& l) { AckEverything(l); }, [](auto& l) { EXPECT_EQ(SendFW(&l), 0); }, kCommand},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    ScriptedLink& link = Fresh(c.model);
    // Set after Fresh, so its ResetSharedState runs before the image is in place.
    fin = image_.data();
    finEnd = image_.data() + image_.size();
    fileLength = static_cast<uint32_t>(image_.size());
    c.script(link);
    c.run(link);

    // Exactly one time-out setting, equal to the expected one, so no command sets them twice.
    EXPECT_EQ(link.TimeoutLog(), std::vector<LinkTimeouts>{c.expected});
    ASSERT_FALSE(link.ReadLog().empty());
    // Each read waited with the read constant the command itself set.
    for (const auto& read : link.ReadLog()) EXPECT_EQ(read.readConstantMs, c.expected.readConstant);
    // Set before anything goes out, not only before the first read.
    for (const auto& call : link.Calls()) {
      // Calls up to the first time-out setting may be neither a write nor a read.
      if (call.kind == LinkCallKind::Timeouts) break;
      EXPECT_NE(call.kind, LinkCallKind::Write) << "a write before the time-outs were set";
      EXPECT_NE(call.kind, LinkCallKind::Read) << "a read before the time-outs were set";
    }
  }
}

}  // namespace
