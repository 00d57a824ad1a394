/*
 * Runs the update's read-only opening steps and gathers what they found into a CheckReport. A
 * NotingListener sits in front of the caller's listener and logs how each exchange ended, in
 * order, so the report can tell answered reads from failed ones. The path goes from the image
 * refusal check, to opening the link, to a handshake whose reply picks the firmware or bootloader
 * checks. The verdict is taken from those checks' refusal. However the check ends, the link is
 * closed, the shared counters are zeroed, the file is closed and the listener is cleared.
 */
#include "update/check_pass.h"

#include <vector>

#include "catalogue/shared_state.h"
#include "protocol/constants.h"
#include "protocol/runtime_commands.h"
#include "update/worker.h"

namespace {

// Passes every report on, and notes how each exchange ended: the check tells
// a register read that failed (read as 0) from a register that holds 0.
class NotingListener final : public RunListener {
 public:
  explicit NotingListener(RunListener& inner) : inner_(inner) {}

  void AttemptFailed(const FailedAttempt& attempt) override {
    // Only the final failure of an exchange is noted as its end; earlier retries are passed on
    // without being recorded.
    if (attempt.failures >= attempt.maxFailures) ends.push_back({attempt.command, false});
    inner_.AttemptFailed(attempt);
  }
  void Answered(Command command) override {
    ends.push_back({command, true});
    inner_.Answered(command);
  }
  void PhaseChanged(int32_t phase, int32_t percent) override { inner_.PhaseChanged(phase, percent); }
  void ProgressChanged(int32_t percent) override { inner_.ProgressChanged(percent); }
  bool StopRequested() const override { return inner_.StopRequested(); }

  // Whether the n-th exchange of `command` (from 0) was answered.
  bool AnsweredAt(Command command, int n) const {
    for (const auto& end : ends) {
      // n counts down across matching entries only. For example, with ends ReadRegister answered,
      // FirmwareVersion answered, ReadRegister failed, AnsweredAt(ReadRegister, 1) skips the first
      // entry, stops at the third and returns false.
      if (end.command == command && n-- == 0) return end.answered;
    }
    // An exchange that was never noted counts as unanswered.
    return false;
  }

  struct End {
    Command command;
    bool answered;
  };
  std::vector<End> ends;

 private:
  RunListener& inner_;
};

void Conclude(CheckReport& report, Ending ending) {
  report.outcome = ending.outcome;
  report.text = ending.text != nullptr ? ending.text : "";
  // A null text means nothing refused, so the update would go ahead.
  report.wouldUpdate = ending.text == nullptr;
}

}  // namespace

const char* PlcModeName(PlcMode mode) {
  switch (mode) {
    case PlcMode::NotAsked:
      return "not-asked";
    case PlcMode::NoAnswer:
      return "no-answer";
    case PlcMode::Refused:
      return "refused";
    case PlcMode::Firmware:
      return "firmware";
    case PlcMode::Bootloader:
      return "bootloader";
  }
  return "unknown";
}

CheckReport RunCheck(LinkProvider& links, BuiltInImage* image, RunListener* listener) {
  CheckReport report;
  // The caller's listener is installed first so that CurrentRunListener returns it as the inner
  // one. The noting wrapper then replaces it for the whole run.
  SetRunListener(listener);
  NotingListener noting(CurrentRunListener());
  SetRunListener(&noting);

  const Ending imageRefusal = ImageRefusal(image);
  if (imageRefusal.text != nullptr) {
    Conclude(report, imageRefusal);
  } else if ((hSerial = OpenSelectedLink(links, report.linkFailure)) == nullptr) {
    Conclude(report, {report.linkFailure, Outcome::LinkNotOpened});
  } else {
    report.linkOpened = true;
    DummyComm(hSerial);
    report.handshakeResult = static_cast<uint8_t>(ConfirmComm(hSerial));
    if (report.handshakeResult == plc::kReplyKindFirmware) {
      report.mode = PlcMode::Firmware;
      report.checks = RunFirmwareChecks(hSerial);
    } else if (report.handshakeResult == plc::kReplyKindBootloader) {
      report.mode = PlcMode::Bootloader;
      report.checks = RunBootloaderChecks(hSerial);
    } else {
      const Ending ending = HandshakeFailureMessage(report.handshakeResult);
      // A refusal reply is an answer; 0x18 is none that the tool could read.
      report.mode = report.handshakeResult == 0x18 ? PlcMode::NoAnswer : PlcMode::Refused;
      report.runMode = ending.outcome == Outcome::RunMode;
      report.checks.refusal = ending;
    }
    Conclude(report, report.checks.refusal);
    for (int i = 0; i < report.checks.variant.readingCount; ++i) {
      // The i-th register reading is matched with the i-th ReadRegister exchange that was noted.
      report.registerAnswered[i] = noting.AnsweredAt(Command::ReadRegister, i);
    }
    report.versionAnswered =
        noting.AnsweredAt(report.mode == PlcMode::Bootloader ? Command::BootVersion
                                                             : Command::FirmwareVersion,
                          0);
  }
  report.interrupted = noting.StopRequested();

  // This runs on every path; hSerial is null when the link never opened.
  if (hSerial != nullptr) links.Close(hSerial);
  hSerial = nullptr;
  errCounter = 0;
  totalErrCounter = 0;
  elapsedTime = 0;
  CloseFile();
  SetRunListener(nullptr);
  return report;
}
