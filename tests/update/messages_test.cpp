// Every message a run can end with, each reached by what the simulated PLC
// does: its replies, its registers, its bootloader version, its faults.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "catalogue/model_traits.h"
#include "update/messages.h"
#include "whole_update.h"

namespace {

using sim::FaultKind;
using sim::PlcConfig;
using sim::Request;

// Rows marked Nothing make the test require that both the PLC's erase-request counter and its
// erase counter stay at zero. The Anything default skips that check entirely.
enum class Erased { Nothing, Anything };  // whether the run may have erased flash
// This is compared against the positions of the last StopTimer and the last Message events.
// BeforeMessage requires the timer to stop first. AfterMessage is used only by the
// bootloader-version gate rows, where the message appears while the timer still runs.
enum class Timer { BeforeMessage, AfterMessage };

// Each row describes a single way a run can end. The row's setUp edits a default PlcConfig whose
// model is already set. The final message must then match the row's text, caption, icon and
// outcome exactly. The two trailing fields default so that most rows past the first stage can omit
// them.
struct Scenario {
  const char* name;
  const char* model;
  std::function<void(PlcConfig&)> setUp;
  const char* text;
  const char* caption;
  MessageIcon icon;
  Outcome outcome;  // the kind of end a front end acts on
  Erased erased = Erased::Anything;
  Timer timer = Timer::BeforeMessage;
};

// These are short names so that each table row fits on one line.
constexpr MessageIcon kErr = MessageIcon::Error;
constexpr MessageIcon kInfo = MessageIcon::Information;

// This returns a setUp that appends a copy of the fault to the PLC's fault plan. The rest of the
// default configuration is left as it is.
auto Fault(sim::Fault fault) {
  return [fault](PlcConfig& c) { c.faults.faults.push_back(fault); };
}
// This sets all three registers at once. For example, Registers(0, 0, 1) on an RC7 row reports
// D1148 = 1, and the run ends with "Check PLC, 12RC7 is different than 28RC7".
auto Registers(uint16_t d1386, uint16_t d1001, uint16_t d1148) {
  return [=](PlcConfig& c) {
    c.d1386 = d1386;
    c.d1001 = d1001;
    c.d1148 = d1148;
  };
}
// This is the version the running firmware reports in the first stage. On KQ200-AIO, 0x09 gives
// the V0.9 text and 0x0F gives the unknown text.
auto FirmwareReportsVersion(uint8_t version) {
  return [=](PlcConfig& c) { c.firmwareVersion = version; };
}
// The bootloader's VERSION reply bytes A and B give ((A * 16) + (B / 16)) mod 256.
auto BootloaderAnswersFirst(uint8_t a = 0x01, uint8_t b = 0x20) {
  // Worked through the formula: the defaults 0x01 and 0x20 give 16 + 2 = 0x12. The BootGate rows
  // give 0 + 9 = 0x09 (V0.9), 16 + 0 = 0x10 (V1.0) and 0 + 15 = 0x0F (unknown). These are the same
  // values the first-stage rows feed through FirmwareReportsVersion.
  return [=](PlcConfig& c) {
    c.start = sim::StartState::Bootloader;
    c.bootVersionA = a;
    c.bootVersionB = b;
  };
}
// The PLC starts in its bootloader, so the fault lands on the stage-2 exchanges that the run
// reaches from there.
auto InBootloader(sim::Fault fault) {
  return [fault](PlcConfig& c) {
    c.start = sim::StartState::Bootloader;
    c.faults.faults.push_back(fault);
  };
}

// The same text is shared by wrong-type refusals of the handshake, the identifier, the erase
// command and the bootloader's identifier.
const char* kWrong = "PLC type is WRONG";

// The rows run in the order the exchanges happen: handshake, identifier, erase command, variant
// checks, version gate, then bootloader. The erase-command rows and the later bootloader rows
// leave erased at its default, so no erase counters are checked for them. Captions are compared
// exactly, so the USB success row expects "Information" while the COM success row expects
// "INFORMATION".
const Scenario kScenarios[] = {
    // Handshake, "State 1".
    {"HandshakeRefusedWrongType1", "RU7", Fault(Refuse(Request::Handshake, 2, 1)), kWrong, "ERROR", kErr, Outcome::PlcTypeWrong, Erased::Nothing},
    {"HandshakeRefusedWrongType2", "RU7", Fault(Refuse(Request::Handshake, 2, 2)), kWrong, "ERROR", kErr, Outcome::PlcTypeWrong, Erased::Nothing},
    {"HandshakeRefusedOtherReason", "KQ200", Fault(Refuse(Request::Handshake, 2, 5)), kWrong, "ERROR", kErr, Outcome::PlcTypeWrong, Erased::Nothing},
    {"PlcInRunMode", "RU7", [](PlcConfig& c) { c.start = sim::StartState::RunMode; }, "PLC in RUN MODE", "ERROR", kErr, Outcome::RunMode, Erased::Nothing},
    {"HandshakeRefusedUnknownDetail", "RU7", Fault(Refuse(Request::Handshake, 3, 0)), "UNKNOWN ERROR CODE @ State 1", "ERROR", kErr, Outcome::HandshakeFailed, Erased::Nothing},
    {"HandshakeUnanswered", "TK", Fault(Always(Request::Handshake, FaultKind::NoReply)), "NO RESPONSE @ State 1", "ERROR", kErr, Outcome::HandshakeFailed, Erased::Nothing},
    {"HandshakeGarbled", "RU7", Fault(Always(Request::Handshake, FaultKind::BadLrc)), "NO RESPONSE @ State 1", "ERROR", kErr, Outcome::HandshakeFailed, Erased::Nothing},
    // Identifier, "State 2".
    {"IdRefusedReason2", "RU7", Fault(Refuse(Request::IdQuery, 2, 2)), kWrong, "ERROR", kErr, Outcome::PlcTypeWrong, Erased::Nothing},
    {"IdRefusedReason3", "KQ200-AIO", Fault(Refuse(Request::IdQuery, 2, 3)), kWrong, "ERROR", kErr, Outcome::PlcTypeWrong, Erased::Nothing},
    {"IdRefusedOtherReason", "RU7", Fault(Refuse(Request::IdQuery, 2, 0)), kWrong, "ERROR", kErr, Outcome::PlcTypeWrong, Erased::Nothing},
    {"IdRefusedDetail1", "RU7", Fault(Refuse(Request::IdQuery, 1, 0)), "UNKNOWN ERROR CODE @ State 2", "ERROR", kErr, Outcome::IdCheckFailed, Erased::Nothing},
    {"IdUnanswered", "RU7", Fault(Always(Request::IdQuery, FaultKind::NoReply)), "NO RESPONSE @ State 2", "ERROR", kErr, Outcome::IdCheckFailed, Erased::Nothing},
    {"IdOfAnotherModel", "RU7", [](PlcConfig& c) { c.firmwareId = 0x000F; }, "NO RESPONSE @ State 2", "ERROR", kErr, Outcome::IdCheckFailed, Erased::Nothing},
    // Erase command, "State 3".
    {"EraseRefusedReason3", "RU7", Fault(Refuse(Request::EraseRequest, 2, 3)), kWrong, "ERROR", kErr, Outcome::PlcTypeWrong},
    {"EraseRefusedReason4", "RU7", Fault(Refuse(Request::EraseRequest, 2, 4)), kWrong, "ERROR", kErr, Outcome::PlcTypeWrong},
    {"EraseRefusedOtherReason", "KQ200", Fault(Refuse(Request::EraseRequest, 2, 1)), kWrong, "ERROR", kErr, Outcome::PlcTypeWrong},
    {"EraseRefusedDetail3", "RU7", Fault(Refuse(Request::EraseRequest, 3, 0)), "UNKNOWN ERROR CODE @ State 3", "ERROR", kErr, Outcome::RestartRequestFailed},
    {"EraseUnanswered", "RU7", Fault(Always(Request::EraseRequest, FaultKind::NoReply)), "NO RESPONSE @ State 3", "ERROR", kErr, Outcome::RestartRequestFailed},
    // Variant checks: nothing is erased after a refusal.
    {"Rc7SelectedForRc28", "RC7", Registers(0, 0, 1), "Check PLC, 12RC7 is different than 28RC7", "ERROR", kErr, Outcome::VariantRefused, Erased::Nothing},
    {"Rc28SelectedForRc7", "RC28", Registers(0, 0, 0), "Check PLC, 28RC7 is different than 12RC7", "ERROR", kErr, Outcome::VariantRefused, Erased::Nothing},
    {"Rc28RegisterUnreadable", "RC28", [](PlcConfig& c) { c.d1148 = 1; c.faults.faults.push_back(Always(Request::ReadD1148, FaultKind::NoReply)); }, "Check PLC, 28RC7 is different than 12RC7", "ERROR", kErr, Outcome::VariantRefused, Erased::Nothing},
    {"TkSelectedForTk26", "TK", Registers(0, 0, 2), "Check PLC, 12TK is different than 26TK", "ERROR", kErr, Outcome::VariantRefused, Erased::Nothing},
    {"Tk26SelectedForTk", "TK26", Registers(0, 0, 0), "Check PLC, 26TK is different than 12TK", "ERROR", kErr, Outcome::VariantRefused, Erased::Nothing},
    {"RvV3SelectedForV4", "RV-V3", Registers(0, 0x40, 0), "RV V4.xx CAN NOT downgrade to V3.xx ", "ERROR", kErr, Outcome::VariantRefused, Erased::Nothing},
    {"RvV4SelectedForV3", "RV-V4", Registers(0, 0x3F, 0), "RV V3.xx CAN NOT upgrade to V4.xx ", "ERROR", kErr, Outcome::VariantRefused, Erased::Nothing},
    {"QltV2SelectedForV4", "QLT-PM7-V2", Registers(0, 0x41, 0), "QLT-PM7 V4.xx CAN NOT downgrade to V2.xx / V3.xx ", "ERROR", kErr, Outcome::VariantRefused, Erased::Nothing},
    {"QltV4SelectedForV2", "QLT-PM7-V4", Registers(0, 0x20, 0), "QLT-PM7 V2.xx / V3.xx CAN NOT upgrade to V4.xx ", "ERROR", kErr, Outcome::VariantRefused, Erased::Nothing},
    {"Pm7Pn7SelectedForPm7D", "PM7-PN7-V2", Registers(0x4137, 0x30, 0), "Check PLC, PM7-PN7 is different than PM7-D", "ERROR", kErr, Outcome::VariantRefused, Erased::Nothing},
    {"Pm7DV2SelectedForV4", "PM7-D-V2", Registers(0x4138, 0x40, 0), "PM7-D V4.xx CAN NOT downgrade to V2.xx / V3.xx ", "ERROR", kErr, Outcome::VariantRefused, Erased::Nothing},
    {"Pm7DV4SelectedForV2", "PM7-D-V4", Registers(0x4138, 0x30, 0), "PM7-D V2.xx / V3.xx CAN NOT upgrade to V4.xx ", "ERROR", kErr, Outcome::VariantRefused, Erased::Nothing},
    {"Pm7DV4SelectedForPn7V4", "PM7-D-V4", Registers(0, 0x45, 0), "PM7-PN7 V4.xx CAN NOT downgrade to V2.xx / V3.xx ", "ERROR", kErr, Outcome::VariantRefused, Erased::Nothing},
    {"Pm7Pn7V4SelectedForV2", "PM7-PN7-V4", Registers(0x1111, 0x30, 0), "PM7-PN7 V2.xx / V3.xx CAN NOT upgrade to V4.xx ", "ERROR", kErr, Outcome::VariantRefused, Erased::Nothing},
    // Bootloader-version gate, stage 1: the timer stops after the message.
    {"Kq200AioBootloaderV09", "KQ200-AIO", FirmwareReportsVersion(0x09), "The bootloader version is V0.9, do not support AIO FW update", "ERROR", kErr, Outcome::BootloaderVersionRefused, Erased::Nothing, Timer::AfterMessage},
    {"Kq200AioBootloaderV0F", "KQ200-AIO", FirmwareReportsVersion(0x0F), "The bootloader version is unknown, do not support AIO FW update", "ERROR", kErr, Outcome::BootloaderVersionRefused, Erased::Nothing, Timer::AfterMessage},
    {"Rv8AioVersionUnreadable", "RV8-AIO", Fault(Always(Request::VersionQuery, FaultKind::NoReply)), "The bootloader version is unknown, do not support AIO FW update", "ERROR", kErr, Outcome::BootloaderVersionRefused, Erased::Nothing, Timer::AfterMessage},
    {"Pn8AioBootloaderV10", "PN8-AIO", FirmwareReportsVersion(0x10), "The bootloader version is V1.0, do not support AIO FW update", "ERROR", kErr, Outcome::BootloaderVersionRefused, Erased::Nothing, Timer::AfterMessage},
    {"Pn8AioBootloaderV11", "PN8-AIO", FirmwareReportsVersion(0x11), "The bootloader version is unknown, do not support AIO FW update", "ERROR", kErr, Outcome::BootloaderVersionRefused, Erased::Nothing, Timer::AfterMessage},
    // Stage 2, the bootloader answering from the start.
    {"BootIdOfAnotherModel", "KQ200", InBootloader(Always(Request::BootId, FaultKind::WrongId)), kWrong, "ERROR", kErr, Outcome::PlcTypeWrong, Erased::Nothing},
    {"BootVersionUnanswered", "KQ200", InBootloader(Always(Request::BootVersion, FaultKind::NoReply)), "PLC DOES NOT respond to the version read", "ERROR", kErr, Outcome::BootloaderSilent, Erased::Nothing},
    {"BootGateV09", "RV8-AIO", BootloaderAnswersFirst(0x00, 0x90), "The bootloader version is V0.9, do not support AIO FW update", "ERROR", kErr, Outcome::BootloaderVersionRefused, Erased::Nothing, Timer::AfterMessage},
    {"BootGateV10", "PN8-AIO", BootloaderAnswersFirst(0x01, 0x00), "The bootloader version is V1.0, do not support AIO FW update", "ERROR", kErr, Outcome::BootloaderVersionRefused, Erased::Nothing, Timer::AfterMessage},
    {"BootGateUnknown", "KQ200-AIO", BootloaderAnswersFirst(0x00, 0xF0), "The bootloader version is unknown, do not support AIO FW update", "ERROR", kErr, Outcome::BootloaderVersionRefused, Erased::Nothing, Timer::AfterMessage},
    {"SectorEraseUnanswered", "KQ200", InBootloader(Always(Request::BootErase, FaultKind::NoReply)), "PLC DOES NOT respond to the erasing signal", "ERROR", kErr, Outcome::BootloaderSilent},
    {"EraseEotUnanswered", "RU7", InBootloader(Always(Request::BootEraseEot, FaultKind::NoReply)), "PLC DOES NOT respond to the erasing signal", "ERROR", kErr, Outcome::BootloaderSilent},
    {"UpdateUnanswered", "TK", InBootloader(Always(Request::BootUpdate, FaultKind::NoReply)), "PLC DOES NOT respond to the update signal", "ERROR", kErr, Outcome::BootloaderSilent},
    {"FlashWriteError", "RU7", InBootloader(Hit(Request::Block, FaultKind::FlashWriteError, 1, 3)), "Flash write error, maybe due to flash write protection. RE-POWER PLC and update FW again", "ERROR", kErr, Outcome::FlashWriteError},
    {"BlockUnanswered", "KQ300", InBootloader(Hit(Request::Block, FaultKind::NoReply, 6, 2)), "Firmware update is FAILED", "ERROR", kErr, Outcome::TransferFailed},
    {"FinalEotUnanswered", "RU7", InBootloader(Always(Request::FinalEot, FaultKind::NoReply)), "Firmware update is FAILED", "ERROR", kErr, Outcome::TransferFailed},
    {"SuccessOverUsb", "TK", [](PlcConfig&) {}, "Firmware update is SUCCESSFUL!, please REPLUG the USB cable", "Information", kInfo, Outcome::Success},
    {"SuccessOverCom", "RU7", [](PlcConfig&) {}, "Firmware update is SUCCESSFUL", "INFORMATION", kInfo, Outcome::Success},
};

// This gives failure output the row's name and model instead of the raw bytes of the struct.
void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name << " (" << s.model << ")"; }

class EveryMessage : public ::testing::TestWithParam<Scenario> {};

TEST_P(EveryMessage, EndsTheRunWithItsTextCaptionAndIcon) {
  const Scenario& s = GetParam();
  PlcConfig config;
  config.model = s.model;
  // This is applied after the model is set, so a row's setUp may change anything, including the
  // start state and the registers.
  s.setUp(config);
  // Sector models get 12288 bytes, which stays above their 4096-byte minimum. Every other model
  // gets 3000 bytes, which stays under the smallest image limit, the 30PN7-AIO's 12288.
  WholeUpdate update(config, PatternImage(IsSectorModel(s.model) ? 12288 : 3000));
  update.Run();
  // A fatal assertion is used here so the message checks below never run against a run that failed
  // to end cleanly.
  ASSERT_TRUE(update.EndedCleanly());

  const OperatorEvent final = update.ui.FinalMessage();
  EXPECT_EQ(final.text, s.text);
  EXPECT_EQ(final.caption, s.caption);
  EXPECT_EQ(final.icon, s.icon);
  // The outcome's name is streamed so that a mismatch shows a readable name rather than only the
  // enum's value.
  EXPECT_EQ(final.outcome, s.outcome) << OutcomeName(final.outcome);

  // Both indexes come from the recorded operator events. The timer-stop index must be non-negative
  // before the two can be ordered.
  const int message = update.ui.IndexOfLast(OperatorEvent::Message);
  const int stop = update.ui.IndexOfLast(OperatorEvent::StopTimer);
  ASSERT_GE(stop, 0);
  // The comparison is strict in both directions, so the stop and the message must be distinct
  // events in the expected order.
  if (s.timer == Timer::BeforeMessage) {
    EXPECT_LT(stop, message);
  } else {
    EXPECT_GT(stop, message);
  }
  if (s.erased == Erased::Nothing) {
    EXPECT_EQ(update.bench.plc.Counters().eraseRequests, 0u);
    EXPECT_EQ(update.bench.plc.Counters().erases, 0u);
  }
  // Success is read from the icon, so only the two Information rows may leave the PLC holding the
  // image. Every error row must leave it without the image, including rows where flash may already
  // have been erased.
  const bool success = final.icon == MessageIcon::Information;
  const auto& bytes = update.image.Bytes();
  EXPECT_EQ(update.bench.plc.HoldsImage(bytes.data(), bytes.size()), success);
}

// Test names come from each row's name field. Those names must be unique and made of identifier
// characters, as the CamelCase names are.
INSTANTIATE_TEST_SUITE_P(Scenarios, EveryMessage, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& param) {
                           return std::string(param.param.name);
                         });

// Codes no command returns still have a message: the tables' catch-alls.
TEST(FailureTables, CodesNoCommandReturnsFallToTheCatchAll) {
  // A code outside the handshake table falls to the catch-all text. Unlike the other two tables,
  // this catch-all carries no "@ State 1" suffix.
  for (unsigned code : {0x10u, 0x13u, 0x14u, 0x19u, 0x1Fu}) {
    EXPECT_STREQ(HandshakeFailureMessage(code).text, "UNKNOWN MESSAGE") << code;
  }
  // The identifier table's catch-all adds "@ State 2". The listed codes avoid 0x12 and 0x13, which
  // stay out of this catch-all check.
  for (unsigned code : {0x10u, 0x11u, 0x14u, 0x16u, 0x1Au}) {
    EXPECT_STREQ(CheckIdFailureMessage(code).text, "UNKNOWN MESSAGE @ State 2") << code;
  }
  // The erase table's catch-all adds "@ State 3". Streaming the code prints it in decimal, so a
  // failure for 0x1F shows as 31.
  for (unsigned code : {0x10u, 0x11u, 0x12u, 0x16u, 0x1Fu}) {
    EXPECT_STREQ(EraseFailureMessage(code).text, "UNKNOWN MESSAGE @ State 3") << code;
  }
}

}  // namespace
