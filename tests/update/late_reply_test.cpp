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

// Cost of the discipline on the virtual clock, beside a clean run of a
// 1024-block image: nothing on a clean run; a late block costs its delay; a
// block lost on a PLC whose blocks were answered promptly costs its failed
// read, a wait as long as a prompt answer takes for a reply queued behind the
// copy's (45 ms here), and at the end one of twice the PLC's longest answer
// time for a reply that would show the answers shifted (92 ms).
// Every attempt of every request of this kind (each block, each ERASE).
sim::Fault EveryTime(sim::Request request, uint32_t delayMs) {
  sim::Fault fault = Always(request, sim::FaultKind::LateReply);
  fault.delayMs = delayMs;
  fault.index = sim::Fault::kEveryIndex;
  return fault;
}

struct CostCase {
  const char* name;
  std::vector<sim::Fault> faults;
  uint64_t minExtraMs;
  uint64_t maxExtraMs;
};

TEST(LateReplyCost, EachFaultCostsWhatItMustAndNoMore) {
  constexpr uint32_t kLongImage = 128 * 1024;  // RU7: 1024 blocks of 128
  auto runTime = [](std::vector<sim::Fault> faults, uint32_t* purges) {
    sim::PlcConfig config;
    config.model = "RU7";
    config.faults.faults = std::move(faults);
    WholeUpdate update(config, PatternImage(kLongImage));
    update.Run();
    EXPECT_EQ(update.ui.FinalMessage().text, msg::kSuccess);
    const auto& bytes = update.image.Bytes();
    EXPECT_TRUE(update.bench.plc.HoldsImage(bytes.data(), bytes.size()));
    *purges = 0;
    for (const auto& link : update.bench.links.AllLinks()) *purges += link->Purges();
    return update.bench.clock.NowMillis();
  };
  uint32_t cleanPurges = 0;
  const uint64_t clean = runTime({}, &cleanPurges);
  EXPECT_EQ(cleanPurges, 0u);
  const CostCase cases[] = {
      {"late block", {Late(Request::Block, 4)}, 3500, 3510},
      {"lost block", {Hit(Request::Block, FaultKind::NoReply, 1, 4)}, 3000, 3200},
      {"lost acknowledgement", {Hit(Request::Block, FaultKind::LostReply, 1, 4)}, 3000, 3200},
      {"lost last block", {Hit(Request::Block, FaultKind::NoReply, 1, 1023)}, 3000, 3200},
      {"late first-stage identifier", {Late(Request::IdQuery)}, 3500, 3600},
      // Every ERASE (65 of them) answered 4500 ms late: its first read ends
      // empty, the retry's read takes the first reply, and the copy's reply
      // is collected 3000 ms later; 7.5 s an ERASE instead of 20 ms.
      {"every ERASE 4.5 s late", {EveryTime(Request::BootErase, 4500)}, 65 * 7480, 65 * 7560},
  };
  for (const CostCase& c : cases) {
    SCOPED_TRACE(c.name);
    uint32_t purges = 0;
    const uint64_t extra = runTime(c.faults, &purges) - clean;
    EXPECT_GE(extra, c.minExtraMs);
    EXPECT_LE(extra, c.maxExtraMs);
    ::testing::Test::RecordProperty(c.name, std::to_string(extra) + " ms");
  }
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
