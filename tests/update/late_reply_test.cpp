// Whole updates on the virtual clock where the PLC answers after the tool's
// 3000 ms read has ended, and where it never restarts into its bootloader.
// The simulated bootloader acknowledges the final EOT whatever blocks it
// holds, so a reply taken for the wrong request shows as a false success.

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

#include "whole_update.h"

namespace {

constexpr uint32_t kImageLength = 5000;  // RU7: 40 blocks of 128, the last one short

sim::Fault Late(sim::Request request, uint32_t index = 0, uint32_t delayMs = 3500) {
  sim::Fault fault = Hit(request, sim::FaultKind::LateReply, 1, index);
  fault.delayMs = delayMs;
  return fault;
}

struct LateCase {
  const char* name;
  const char* model;
  std::vector<sim::Fault> faults;
  const char* final;
  bool holdsImage;
  uint16_t d1386 = 0;
  uint16_t d1001 = 0;
};

void PrintTo(const LateCase& c, std::ostream* out) { *out << c.name; }

class LateReplies : public ::testing::TestWithParam<LateCase> {};

// The run ends with the message the plan implies, and "SUCCESSFUL" only
// when the PLC holds exactly the image.
TEST_P(LateReplies, EndWithTheRightMessage) {
  const LateCase& c = GetParam();
  sim::PlcConfig config;
  config.model = c.model;
  config.faults.faults = c.faults;
  config.d1386 = c.d1386;
  config.d1001 = c.d1001;
  WholeUpdate update(config, PatternImage(kImageLength));
  update.Run();
  EXPECT_TRUE(update.EndedCleanly());
  EXPECT_EQ(update.ui.FinalMessage().text, c.final);
  const auto& bytes = update.image.Bytes();
  EXPECT_EQ(update.bench.plc.HoldsImage(bytes.data(), bytes.size()), c.holdsImage);
}

using sim::FaultKind;
using sim::Request;

// Block 5 is index 4 and block 40 index 39.
INSTANTIATE_TEST_SUITE_P(
    Plans, LateReplies,
    ::testing::Values(
        // The measured case: block 5 acknowledged 3500 ms late, block 40 lost
        // on the line every time.
        LateCase{"block5_late_block40_lost",
                 "RU7",
                 {Late(Request::Block, 4), Hit(Request::Block, FaultKind::NoReply, 6, 39)},
                 msg::kUpdateFailed,
                 false},
        LateCase{"block5_late_block40_lost_once",
                 "RU7",
                 {Late(Request::Block, 4), Hit(Request::Block, FaultKind::NoReply, 1, 39)},
                 msg::kSuccess,
                 true},
        LateCase{"last_block_late_final_eot_lost",
                 "RU7",
                 {Late(Request::Block, 39), Hit(Request::FinalEot, FaultKind::NoReply, 6)},
                 msg::kUpdateFailed,
                 false},
        LateCase{"erase_late_eot_lost",
                 "RU7",
                 {Late(Request::BootErase), Hit(Request::BootEraseEot, FaultKind::NoReply, 6)},
                 msg::kNoEraseReply,
                 false},
        LateCase{"erase_eot_late_update_lost",
                 "RU7",
                 {Late(Request::BootEraseEot), Hit(Request::BootUpdate, FaultKind::NoReply, 6)},
                 msg::kNoUpdateReply,
                 false},
        LateCase{"update_late_first_block_refused",
                 "RU7",
                 {Late(Request::BootUpdate), Hit(Request::Block, FaultKind::Refusal, 6, 0)},
                 msg::kUpdateFailed,
                 false},
        // A late acknowledgement that the retry takes is still a true one.
        LateCase{"final_eot_late", "RU7", {Late(Request::FinalEot)}, msg::kSuccess, true},
        LateCase{"sector_erase_eot_late",
                 "KQ200",
                 {Late(Request::BootEraseEot)},
                 msg::kSuccessReplug,
                 true},
        // The first stage and the bootloader's queries, late once each.
        LateCase{"handshake_late", "RU7", {Late(Request::Handshake)}, msg::kSuccess, true},
        LateCase{"id_late", "RU7", {Late(Request::IdQuery)}, msg::kSuccess, true},
        // D1386's duplicate answer (0x4138) read as D1001 would say V2.
        LateCase{"d1386_late",
                 "PM7-D-V4",
                 {Late(Request::ReadD1386)},
                 msg::kSuccess,
                 true,
                 0x4138,
                 0x0040},
        LateCase{
            "version_late", "KQ200-AIO", {Late(Request::VersionQuery)}, msg::kSuccessReplug, true},
        LateCase{"erase_request_late", "RU7", {Late(Request::EraseRequest)}, msg::kSuccess, true},
        LateCase{"boot_handshake_late", "RU7", {Late(Request::BootHandshake)}, msg::kSuccess, true},
        LateCase{"boot_id_late", "RU7", {Late(Request::BootId)}, msg::kSuccess, true},
        LateCase{
            "boot_version_late", "KQ200", {Late(Request::BootVersion)}, msg::kSuccessReplug, true}),
    [](const auto& p) { return std::string(p.param.name); });

// Cost of the discipline on the virtual clock: nothing on a clean run, one
// reply latency when the copy's reply follows the late one, one read constant
// when a copy is never answered.
TEST(LateReplyCost, NothingOnACleanRunOneReadConstantAtMostPerRetriedExchange) {
  auto runTime = [](std::vector<sim::Fault> faults) {
    sim::PlcConfig config;
    config.model = "RU7";
    config.faults.faults = std::move(faults);
    WholeUpdate update(config, PatternImage(kImageLength));
    update.Run();
    EXPECT_EQ(update.ui.FinalMessage().text, msg::kSuccess);
    uint32_t purges = 0;
    for (const auto& link : update.bench.links.AllLinks()) purges += link->Purges();
    return std::pair<uint64_t, uint32_t>{update.bench.clock.NowMillis(), purges};
  };
  const auto [clean, cleanPurges] = runTime({});
  EXPECT_EQ(cleanPurges, 0u);
  // A late ACK: the retry reads it 3500 ms after the first copy; the copy's
  // own ACK follows at once.
  const auto [late, latePurges] = runTime({Late(Request::Block, 4)});
  EXPECT_EQ(latePurges, 1u);
  EXPECT_GE(late - clean, 3500u);
  EXPECT_LE(late - clean, 3510u);
  // A lost block costs its 3000 ms read, as before; a lost ACK costs one more
  // read constant, waiting for an answer to the copy that never comes.
  const auto [lostBlock, lostBlockPurges] =
      runTime({Hit(Request::Block, FaultKind::NoReply, 1, 4)});
  EXPECT_EQ(lostBlockPurges, 1u);
  EXPECT_GE(lostBlock - clean, 6000u);
  EXPECT_LE(lostBlock - clean, 6010u);
}

struct NeverCase {
  const char* model;
  const char* prompt;  // shown at every pass, or null
};

void PrintTo(const NeverCase& c, std::ostream* out) { *out << c.model; }

class NeverRestarts : public ::testing::TestWithParam<NeverCase> {};

// The firmware takes the restart request and keeps running: three requests,
// then one message, the usual clean-up, and nothing erased.
TEST_P(NeverRestarts, EndsAfterThreeRestartRequests) {
  const NeverCase& c = GetParam();
  sim::PlcConfig config;
  config.model = c.model;
  config.neverRestarts = true;
  config.d1386 = std::string(c.model).rfind("PM7-D", 0) == 0 ? 0x4138 : 0;
  WholeUpdate update(config, PatternImage(kImageLength));
  update.Run();
  EXPECT_TRUE(update.EndedCleanly());
  EXPECT_EQ(update.ui.FinalMessage().text, msg::kNoBootloader);
  EXPECT_EQ(update.ui.FinalMessage().caption, msg::kCaptionError);
  EXPECT_EQ(update.bench.plc.Counters().eraseRequests, 3u);
  EXPECT_EQ(update.bench.plc.Counters().handshakes, 4u);
  EXPECT_EQ(update.bench.plc.Counters().erases, 0u);
  int prompts = 0;
  for (const auto& m : update.ui.Messages()) prompts += IsPrompt(m.text) ? 1 : 0;
  EXPECT_EQ(prompts, c.prompt != nullptr ? 3 : 0);
}

INSTANTIATE_TEST_SUITE_P(EveryReconnectAction, NeverRestarts,
                         ::testing::Values(NeverCase{"RU7", nullptr},
                                           NeverCase{"30PN7-AIO", nullptr},
                                           NeverCase{"KQ200", msg::kReplugPrompt},
                                           NeverCase{"TK", msg::kReplugPrompt},
                                           NeverCase{"PM7-D-V2", msg::kPowerCyclePrompt}),
                         [](const auto& p) {
                           std::string name = p.param.model;
                           for (char& ch : name)
                             ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });

// A PLC that reaches its bootloader on the third request still updates.
TEST(NeverRestarts, TheThirdRequestMayStillSucceed) {
  sim::PlcConfig config;
  config.model = "RU7";
  config.neverRestarts = true;
  WholeUpdate update(config, PatternImage(kImageLength));
  int waits = 0;
  update.ui.onWait = [&](unsigned) {
    if (++waits == 2) update.bench.plc.MutableConfig().neverRestarts = false;
  };
  update.Run();
  EXPECT_EQ(update.ui.FinalMessage().text, msg::kSuccess);
}

}  // namespace
