// The pre-flight check against the simulated PLC on the virtual clock, as a
// table: every catalogue model in every state a PLC can be found in (running
// firmware with each set of variant registers, RUN mode, a foreign identifier,
// old and unknown bootloader versions, already in its bootloader, silent, no
// link). For each, the check's verdict must be the end of a real update of a
// twin PLC, and the checked PLC must have heard no restart request, no
// "ERASE", no "UPDATE" and no block.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/model_selection.h"
#include "update/check_pass.h"
#include "whole_update.h"

namespace {

using sim::FaultKind;
using sim::PlcConfig;
using sim::Request;
using sim::StartState;

// set edits a default config into this state. noLink makes the next link open fail, for both the
// check and the twin update.
struct PlcState {
  std::string name;
  std::function<void(PlcConfig&)> set;
  bool noLink = false;
};

// Register values of each variant among the models that share an identifier.
struct Registers {
  const char* name;
  uint16_t d1386, d1001, d1148;
};
// Each entry becomes its own "firmware" state in States(), applying all three registers to the
// running firmware.
const Registers kRegisterSets[] = {
    {"PM7-PN7 V2, 12-point", 0, 0x0031, 0},
    {"PM7-PN7 V4", 0, 0x0045, 0},
    {"PM7-D V2", 16696, 0x0030, 0},
    {"PM7-D V4", 16695, 0x0040, 0},
    {"28-point", 0, 0x0040, 1},
};

// Splits the version byte across VERSION's two bytes. The high nibble goes into A, and the low
// nibble into the high nibble of B. For example, 0x12 gives A 0x01 and B 0x20, and 0x09 gives A
// 0x00 and B 0x90.
void StartInBootloaderWithVersion(PlcConfig& c, uint8_t version) {
  c.start = StartState::Bootloader;
  c.bootVersionA = static_cast<uint8_t>(version >> 4);
  c.bootVersionB = static_cast<uint8_t>((version & 0x0F) << 4);
}

// A fresh list is built on each call. The register-set states come first, then the fixed states.
std::vector<PlcState> States() {
  std::vector<PlcState> states;
  for (const Registers& r : kRegisterSets) {
    // r is captured by copy, so each state carries its own register values.
    states.push_back({std::string("firmware, ") + r.name, [r](PlcConfig& c) {
                        c.d1386 = r.d1386;
                        c.d1001 = r.d1001;
                        c.d1148 = r.d1148;
                      }});
  }
  // Nonzero register values are set, but every read goes unanswered, so the check sees only failed
  // reads and never these values.
  states.push_back({"firmware, register reads unanswered", [](PlcConfig& c) {
                      c.d1148 = 1;
                      c.d1386 = 16696;
                      for (Request r : {Request::ReadD1386, Request::ReadD1001, Request::ReadD1148})
                        c.faults.faults.push_back(Always(r, FaultKind::NoReply));
                    }});
  states.push_back({"RUN mode", [](PlcConfig& c) { c.start = StartState::RunMode; }});
  states.push_back({"foreign identifier", [](PlcConfig& c) { c.firmwareId = 0x7777; }});
  // The two firmware versions that sit at the edges of the version gate in the first stage.
  states.push_back({"bootloader version V0.9", [](PlcConfig& c) { c.firmwareVersion = 0x09; }});
  states.push_back({"bootloader version V1.0", [](PlcConfig& c) { c.firmwareVersion = 0x10; }});
  states.push_back({"bootloader version unanswered", [](PlcConfig& c) {
                      c.faults.faults.push_back(Always(Request::VersionQuery, FaultKind::NoReply));
                    }});
  states.push_back({"handshake refused (wrong type)",
                    [](PlcConfig& c) { c.faults.faults.push_back(Refuse(Request::Handshake, 2, 2)); }});
  states.push_back({"identifier refused",
                    [](PlcConfig& c) { c.faults.faults.push_back(Refuse(Request::IdQuery, 2, 3)); }});
  // The bootloader states start the PLC already in its bootloader, so the check begins with the
  // bootloader's own requests.
  states.push_back({"in its bootloader", [](PlcConfig& c) { c.start = StartState::Bootloader; }});
  states.push_back({"in its bootloader, V0.9",
                    [](PlcConfig& c) { StartInBootloaderWithVersion(c, 0x09); }});
  states.push_back({"in its bootloader, foreign identifier", [](PlcConfig& c) {
                      c.start = StartState::Bootloader;
                      c.bootloaderId = 0x7777;
                    }});
  states.push_back({"in its bootloader, VERSION unanswered", [](PlcConfig& c) {
                      c.start = StartState::Bootloader;
                      c.faults.faults.push_back(Always(Request::BootVersion, FaultKind::NoReply));
                    }});
  states.push_back({"no answer", [](PlcConfig& c) {
                      c.faults.faults.push_back(Always(Request::Handshake, FaultKind::NoReply));
                    }});
  states.push_back({"in its bootloader, no answer", [](PlcConfig& c) {
                      c.start = StartState::Bootloader;
                      c.faults.faults.push_back(Always(Request::BootHandshake, FaultKind::NoReply));
                    }});
  // set changes nothing. The state differs from the defaults only through noLink.
  states.push_back({"no link", [](PlcConfig&) {}, true});
  return states;
}

// The same 8192-byte image is used for the check and the twin update, so the two runs differ only
// in what they do.
std::vector<uint8_t> CheckImage() { return PatternImage(8192); }

struct Checked {
  CheckReport report;
  sim::PlcCounters counters;
  std::vector<uint32_t> forbidden;  // attempts of each request the check must never send
};

// Sets up the shared selection of model and port as the operator would, runs only the check
// against a fresh simulated PLC, and then collects what that PLC heard.
Checked RunCheckOn(const PlcConfig& config, bool noLink) {
  sim::SimBench bench(config, kSimPort);
  if (noLink) bench.links.FailNextOpens(1);
  TestImage image(CheckImage());
  // The shared state is reset before selecting, so globals left by the previous case do not leak
  // into this one.
  ResetSharedState();
  plctest::SelectModel(config.model.c_str());
  selectedComPort.Set(kSimPort);
  Checked checked;
  checked.report = RunCheck(bench.links, &image, nullptr);
  checked.counters = bench.plc.Counters();
  const sim::SimulatedPlc& plc = bench.plc;
  // This order matches the failure text in the test: restart request, follow-up, ERASE, EOT,
  // UPDATE, block, restart count.
  checked.forbidden = {plc.Attempts(Request::EraseRequest), plc.Attempts(Request::FollowUp),
                       plc.Attempts(Request::BootErase, 0), plc.Attempts(Request::BootEraseEot),
                       plc.Attempts(Request::BootUpdate), plc.Attempts(Request::Block, 0),
                       plc.Counters().restarts};
  EXPECT_TRUE(bench.links.Balanced()) << "the check left its link open";
  EXPECT_EQ(image.loads, image.releases) << "the image was not released";
  return checked;
}

// Each model in plcList meets each state twice: once for the check alone, and once through a whole
// update of a twin PLC built from the same config.
TEST(CheckPass, VerdictIsTheUpdatesEndAndNothingIsErased) {
  int cases = 0;
  int wouldUpdate = 0;
  for (const auto& model : plcList) {
    for (const PlcState& state : States()) {
      SCOPED_TRACE(std::string(model) + ", " + state.name);
      PlcConfig config;
      config.model = model;
      state.set(config);

      const Checked checked = RunCheckOn(config, state.noLink);
      const CheckReport& report = checked.report;
      EXPECT_EQ(checked.forbidden, std::vector<uint32_t>(7, 0u))
          << "restart request, follow-up, ERASE, EOT, UPDATE, block, restart";
      // After the check, the error counters must be back at zero and no serial handle may be left
      // in the global.
      EXPECT_EQ(errCounter.Load(), 0);
      EXPECT_EQ(totalErrCounter.Load(), 0);
      EXPECT_EQ(hSerial, nullptr);

      // The twin gets its own bench, so its PLC has heard nothing from the check.
      WholeUpdate update(config, CheckImage());
      // The link failure must be applied again here, because FailNextOpens acts on this update's
      // own bench.
      if (state.noLink) update.bench.links.FailNextOpens(1);
      update.Run();
      ASSERT_TRUE(update.EndedCleanly());
      const OperatorEvent end = update.ui.FinalMessage();
      // A "would update" verdict is confirmed by a successful update. Every other verdict must
      // equal the update's final text and outcome exactly.
      if (report.wouldUpdate) {
        ++wouldUpdate;
        EXPECT_EQ(end.outcome, Outcome::Success) << end.text;
        EXPECT_EQ(report.outcome, Outcome::Success);
      } else {
        EXPECT_EQ(end.text, report.Verdict());
        EXPECT_EQ(end.outcome, report.outcome);
      }
      ++cases;
    }
  }
  std::printf("%d cases, %d would update\n", cases, wouldUpdate);
}

// The facts beside the verdict, for a few states whose answers are known.
TEST(CheckPass, ReportsWhatThePlcSaid) {
  {
    SCOPED_TRACE("PM7-D-V4 selected, a PM7-D V2 PLC");
    PlcConfig config;
    config.model = "PM7-D-V4";
    config.d1386 = 16695;
    config.d1001 = 0x0031;
    // With PM7-D-V4 selected, the check reads D1386 and then D1001 and reports both. It reads the
    // PLC as PM7-D-V2 and refuses the upgrade.
    const CheckReport r = RunCheckOn(config, false).report;
    EXPECT_EQ(r.mode, PlcMode::Firmware);
    EXPECT_TRUE(r.checks.id.reported);
    EXPECT_EQ(r.checks.id.id, 0x000C);
    ASSERT_EQ(r.checks.variant.readingCount, 2);
    EXPECT_EQ(r.checks.variant.readings[0].reg, DataRegister::D1386);
    EXPECT_EQ(r.checks.variant.readings[0].value, 16695);
    EXPECT_EQ(r.checks.variant.readings[1].value, 0x0031);
    EXPECT_TRUE(r.registerAnswered[0] && r.registerAnswered[1]);
    EXPECT_STREQ(r.checks.variant.plcVariant, "PM7-D-V2");
    EXPECT_STREQ(r.Verdict(), "PM7-D V2.xx / V3.xx CAN NOT upgrade to V4.xx ");
  }
  {
    // D1148 is set to 5 but never answers, so the only reading is marked unanswered and the PLC is
    // reported as RC7.
    SCOPED_TRACE("RC28 selected, D1148 unanswered");
    PlcConfig config;
    config.model = "RC28";
    config.d1148 = 5;
    config.faults.faults.push_back(Always(Request::ReadD1148, FaultKind::NoReply));
    const CheckReport r = RunCheckOn(config, false).report;
    ASSERT_EQ(r.checks.variant.readingCount, 1);
    EXPECT_FALSE(r.registerAnswered[0]);
    EXPECT_STREQ(r.checks.variant.plcVariant, "RC7");
  }
  {
    // The bootloader reports an identifier, but it is not accepted for KQ200, so the outcome is a
    // wrong PLC type.
    SCOPED_TRACE("KQ200 selected, a TK PLC in its bootloader");
    PlcConfig config;
    config.model = "KQ200";
    config.start = StartState::Bootloader;
    config.bootloaderId = 0x0015;
    const CheckReport r = RunCheckOn(config, false).report;
    EXPECT_EQ(r.mode, PlcMode::Bootloader);
    EXPECT_TRUE(r.checks.id.reported);
    EXPECT_EQ(r.checks.id.id, 0x0015);
    EXPECT_FALSE(r.checks.idAccepted);
    EXPECT_EQ(r.outcome, Outcome::PlcTypeWrong);
  }
  {
    SCOPED_TRACE("PN8-AIO in its bootloader, V1.2");
    PlcConfig config;
    config.model = "PN8-AIO";
    // The version is split by the helper and must come back reassembled as 0x12. The check then
    // reports that the update would go ahead.
    StartInBootloaderWithVersion(config, 0x12);
    const CheckReport r = RunCheckOn(config, false).report;
    EXPECT_TRUE(r.checks.versionAsked);
    EXPECT_TRUE(r.versionAnswered);
    EXPECT_EQ(r.checks.version, 0x12);
    EXPECT_TRUE(r.wouldUpdate);
  }
  {
    // A PLC in RUN mode refuses, and the check reports this as both its mode and its runMode flag.
    SCOPED_TRACE("RU7 in RUN mode");
    PlcConfig config;
    config.model = "RU7";
    config.start = StartState::RunMode;
    const CheckReport r = RunCheckOn(config, false).report;
    EXPECT_EQ(r.mode, PlcMode::Refused);
    EXPECT_TRUE(r.runMode);
    EXPECT_STREQ(r.Verdict(), "PLC in RUN MODE");
  }
}

}  // namespace
