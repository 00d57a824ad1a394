// The checks that keep a PLC from being erased with the wrong firmware: which
// models have their bootloader version read (in both stages), the version gate
// at each edge, the variant registers, and what a failed register read means.

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <set>
#include <string>

#include "catalogue/model_traits.h"
#include "whole_update.h"

namespace {

using sim::FaultKind;
using sim::PlcConfig;
using sim::Request;

constexpr const char* kSuccessCom = "Firmware update is SUCCESSFUL";
constexpr const char* kSuccessUsb = "Firmware update is SUCCESSFUL!, please REPLUG the USB cable";
constexpr const char* kGateV09 = "The bootloader version is V0.9, do not support AIO FW update";
constexpr const char* kGateV10 = "The bootloader version is V1.0, do not support AIO FW update";
constexpr const char* kGateUnknown =
    "The bootloader version is unknown, do not support AIO FW update";

std::string Success(const char* model) { return IsUsbModel(model) ? kSuccessUsb : kSuccessCom; }

// Registers that make the PLC the variant its model name says.
void MatchingRegisters(const std::string& model, PlcConfig& config) {
  if (model == "PM7-PN7-V2" || model == "RV-V3" || model == "QLT-PM7-V2") config.d1001 = 0x30;
  if (model == "PM7-PN7-V4" || model == "RV-V4" || model == "QLT-PM7-V4") config.d1001 = 0x40;
  if (model == "PM7-D-V2") {
    config.d1386 = 0x4138;
    config.d1001 = 0x30;
  }
  if (model == "PM7-D-V4") {
    config.d1386 = 0x4138;
    config.d1001 = 0x40;
  }
  if (model == "RC28" || model == "TK26") config.d1148 = 1;
}

// Small enough for every model, long enough for a sector model's kept sector.
std::vector<uint8_t> SmallImage() { return PatternImage(8192); }

// ---------------------------------------------------------------------------

TEST(VersionReadSet, ReadInBothStagesForExactlyTheseModels) {
  const std::set<std::string> readers = {"KQ300",      "KQ200", "KQ200-AIO", "PM8-PN8", "PN8-AIO",
                                         "PM8-BUNDLE", "HVC-W", "KQ100",     "RW8RV8",  "RV8-AIO"};
  for (const char* model : plcList) {
    SCOPED_TRACE(model);
    PlcConfig config;
    config.model = model;
    MatchingRegisters(model, config);
    WholeUpdate update(config, SmallImage());
    update.Run();
    ASSERT_TRUE(update.EndedCleanly());
    EXPECT_EQ(update.ui.FinalMessage().text, Success(model));
    const uint32_t expected = readers.count(model) != 0 ? 1 : 0;
    EXPECT_EQ(update.bench.plc.Counters().versionQueries, expected) << "stage 1";
    EXPECT_EQ(update.bench.plc.Counters().bootVersions, expected) << "stage 2";
  }
}

// ---------------------------------------------------------------------------

enum class Stage { Firmware, Bootloader };

struct GateCase {
  const char* model;
  uint8_t version;
  const char* refusal;  // null: accepted
};

const GateCase kGateCases[] = {
    {"KQ200-AIO", 0x00, kGateUnknown},
    {"KQ200-AIO", 0x08, kGateUnknown},
    {"KQ200-AIO", 0x09, kGateV09},
    {"KQ200-AIO", 0x0A, kGateUnknown},
    {"KQ200-AIO", 0x0F, kGateUnknown},
    {"KQ200-AIO", 0x10, nullptr},
    {"KQ200-AIO", 0x11, nullptr},
    {"KQ200-AIO", 0xFF, nullptr},
    {"RV8-AIO", 0x00, kGateUnknown},
    {"RV8-AIO", 0x09, kGateV09},
    {"RV8-AIO", 0x0F, kGateUnknown},
    {"RV8-AIO", 0x10, nullptr},
    {"PN8-AIO", 0x00, kGateUnknown},
    {"PN8-AIO", 0x09, kGateUnknown},
    {"PN8-AIO", 0x0F, kGateUnknown},
    {"PN8-AIO", 0x10, kGateV10},
    {"PN8-AIO", 0x11, kGateUnknown},
    {"PN8-AIO", 0x12, nullptr},
    {"PN8-AIO", 0xFF, nullptr},
    // Read, but not judged.
    {"KQ200", 0x00, nullptr},
    {"KQ100", 0x09, nullptr},
    {"RW8RV8", 0x10, nullptr},
};

TEST(VersionGate, EachEdgeInEachStage) {
  for (const Stage stage : {Stage::Firmware, Stage::Bootloader}) {
    for (const GateCase& c : kGateCases) {
      SCOPED_TRACE(std::string(c.model) + " version " + std::to_string(c.version) +
                   (stage == Stage::Firmware ? " in stage 1" : " in stage 2"));
      PlcConfig config;
      config.model = c.model;
      if (stage == Stage::Firmware) {
        config.firmwareVersion = c.version;
      } else {
        config.start = sim::StartState::Bootloader;
        // VERSION's bytes A and B: the low nibble of A, then the high nibble of B.
        config.bootVersionA = static_cast<uint8_t>(c.version >> 4);
        config.bootVersionB = static_cast<uint8_t>((c.version & 0x0F) << 4);
      }
      WholeUpdate update(config, SmallImage());
      update.Run();
      ASSERT_TRUE(update.EndedCleanly());
      EXPECT_EQ(update.ui.FinalMessage().text, c.refusal != nullptr ? c.refusal : Success(c.model));
      if (c.refusal != nullptr) {
        EXPECT_EQ(update.bench.plc.Counters().eraseRequests, 0u);
        EXPECT_EQ(update.bench.plc.Counters().erases, 0u);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// The four models of identifier 12. D1386 tells PM7-D hardware (16696, 16695)
// from PM7-PN7 hardware; D1001's bits 4 to 7 tell V4 (4 or more) from V2/V3.

struct VariantCase {
  const char* name;
  const char* model;
  uint16_t d1386;
  uint16_t d1001;
  std::optional<sim::Fault> fault;
  const char* refusal;  // null: the update goes through
  uint32_t registerReads = 2;
};

constexpr const char* kPn7IsNotD = "Check PLC, PM7-PN7 is different than PM7-D";
constexpr const char* kDNoDowngrade = "PM7-D V4.xx CAN NOT downgrade to V2.xx / V3.xx ";
constexpr const char* kDNoUpgrade = "PM7-D V2.xx / V3.xx CAN NOT upgrade to V4.xx ";
constexpr const char* kPn7NoDowngrade = "PM7-PN7 V4.xx CAN NOT downgrade to V2.xx / V3.xx ";
constexpr const char* kPn7NoUpgrade = "PM7-PN7 V2.xx / V3.xx CAN NOT upgrade to V4.xx ";

constexpr uint16_t kPm7D = 16696;
constexpr uint16_t kPm7DToo = 16695;

// clang-format off
const VariantCase kVariantCases[] = {
    // PM7-PN7 hardware.
    {"Pn7V2OnV2", "PM7-PN7-V2", 0, 0x3F, {}, nullptr},
    {"Pn7V2OnV4", "PM7-PN7-V2", 0, 0x40, {}, kPn7NoDowngrade},
    {"Pn7V4OnV4", "PM7-PN7-V4", 0, 0x40, {}, nullptr},
    {"Pn7V4OnV2", "PM7-PN7-V4", 0, 0x3F, {}, kPn7NoUpgrade},
    {"DV2OnPn7V2", "PM7-D-V2", 16697, 0x30, {}, kPn7NoUpgrade},
    {"DV2OnPn7V4", "PM7-D-V2", 16694, 0x45, {}, kPn7NoDowngrade},
    {"DV4OnPn7V4", "PM7-D-V4", 0, 0xF0, {}, kPn7NoDowngrade},
    {"DV4OnPn7V2", "PM7-D-V4", 0x1234, 0x0100, {}, kPn7NoUpgrade},
    // PM7-D hardware: a PM7-PN7 model is refused before D1001 is read.
    {"Pn7V2OnD", "PM7-PN7-V2", kPm7D, 0x30, {}, kPn7IsNotD, 1},
    {"Pn7V4OnD", "PM7-PN7-V4", kPm7D, 0x40, {}, kPn7IsNotD, 1},
    {"Pn7V4OnOtherD", "PM7-PN7-V4", kPm7DToo, 0x30, {}, kPn7IsNotD, 1},
    {"DV2OnDV2", "PM7-D-V2", kPm7DToo, 0x3F, {}, nullptr},
    {"DV2OnDV4", "PM7-D-V2", kPm7D, 0x140, {}, kDNoDowngrade},
    {"DV4OnDV4", "PM7-D-V4", kPm7D, 0x40, {}, nullptr},
    {"DV4OnDV2", "PM7-D-V4", kPm7DToo, 0x30, {}, kDNoUpgrade},
    // A failed read is the value 0: PM7-PN7 hardware, generation 0. A reply that
    // carried the value but failed its check is a failed read too.
    {"D1386UnansweredDV2", "PM7-D-V2", kPm7D, 0x30, Always(Request::ReadD1386, FaultKind::NoReply), kPn7NoUpgrade},
    {"D1386BadLrcDV2", "PM7-D-V2", kPm7D, 0x30, Always(Request::ReadD1386, FaultKind::BadLrc), kPn7NoUpgrade},
    {"D1386BadLrcPn7V2", "PM7-PN7-V2", kPm7D, 0x30, Always(Request::ReadD1386, FaultKind::BadLrc), nullptr},
    {"D1001UnansweredPn7V4", "PM7-PN7-V4", 0, 0x40, Always(Request::ReadD1001, FaultKind::NoReply), kPn7NoUpgrade},
    {"D1001BadLrcPn7V4", "PM7-PN7-V4", 0, 0x40, Always(Request::ReadD1001, FaultKind::BadLrc), kPn7NoUpgrade},
    {"D1001ShortDV4", "PM7-D-V4", kPm7D, 0x40, Always(Request::ReadD1001, FaultKind::ShortReply), kDNoUpgrade},
    {"D1001BadLrcPn7V2", "PM7-PN7-V2", 0, 0x40, Always(Request::ReadD1001, FaultKind::BadLrc), nullptr},
    {"D1001BadLrcRvV4", "RV-V4", 0, 0x40, Always(Request::ReadD1001, FaultKind::BadLrc), "RV V3.xx CAN NOT upgrade to V4.xx ", 1},
    {"D1001UnansweredQltV4", "QLT-PM7-V4", 0, 0x40, Always(Request::ReadD1001, FaultKind::NoReply), "QLT-PM7 V2.xx / V3.xx CAN NOT upgrade to V4.xx ", 1},
};
// clang-format on

void PrintTo(const VariantCase& c, std::ostream* os) { *os << c.name; }

class VariantChecks : public ::testing::TestWithParam<VariantCase> {};

TEST_P(VariantChecks, JudgeTheRegistersBeforeAnythingIsErased) {
  const VariantCase& c = GetParam();
  PlcConfig config;
  config.model = c.model;
  config.d1386 = c.d1386;
  config.d1001 = c.d1001;
  if (c.fault) config.faults.faults.push_back(*c.fault);
  WholeUpdate update(config, SmallImage());
  update.Run();
  ASSERT_TRUE(update.EndedCleanly());
  const auto& counters = update.bench.plc.Counters();
  if (c.refusal != nullptr) {
    EXPECT_EQ(update.ui.FinalMessage().text, c.refusal);
    EXPECT_EQ(counters.eraseRequests, 0u);
  } else {
    EXPECT_EQ(update.ui.FinalMessage().text, Success(c.model));
  }
  // Unanswered reads are asked six times; only the answered ones tell the count.
  if (!c.fault) {
    EXPECT_EQ(counters.registerReads, c.registerReads);
  }
}

INSTANTIATE_TEST_SUITE_P(Identifier12AndFailedReads, VariantChecks,
                         ::testing::ValuesIn(kVariantCases),
                         [](const ::testing::TestParamInfo<VariantCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
