#include "update/stage_pass.h"

#include "catalogue/catalogue.h"
#include "catalogue/model_traits.h"
#include "catalogue/shared_state.h"
#include "protocol/block_transfer.h"
#include "protocol/bootloader_commands.h"
#include "protocol/constants.h"
#include "protocol/runtime_commands.h"
#include "update/messages.h"
#include "update/reconnect.h"
#include "update/stage_checks.h"

namespace {

// A PLC that is slow to restart, or an operator who replugged too early, costs
// one more pass; the third request in a row that leaves the firmware running
// is no longer chance. Prompted models are bounded too: plcburn --yes and a
// console without a terminal answer every prompt at once.
constexpr unsigned kRestartRequestLimit = 3;

// A stop makes every exchange fail at once: its failure is not the PLC's.
bool Interrupted(UpdateRun& run) {
  if (CurrentRunListener().StopRequested()) run.interrupted = true;
  return run.interrupted;
}

void Fail(UpdateRun& run, Ending ending) {
  if (Interrupted(run)) return;
  run.ui->StopElapsedTimer();
  run.ui->ShowMessage(ending.text, msg::kCaptionError, MessageIcon::Error, ending.outcome);
}

// The one refusal shown before the timer stops.
void RefuseByGate(UpdateRun& run, const char* text) {
  if (Interrupted(run)) return;
  run.ui->ShowMessage(text, msg::kCaptionError, MessageIcon::Error,
                      Outcome::BootloaderVersionRefused);
  run.ui->StopElapsedTimer();
}

bool AnyCheckFailed(const UpdateRun& run) {
  for (bool failed : run.checkFailed) {
    if (failed) return true;
  }
  return false;
}

void RunFirmwareStage(UpdateRun& run) {
  const StageChecks checks = RunFirmwareChecks(hSerial);
  if (checks.byGate) return RefuseByGate(run, checks.refusal.text);
  if (checks.refusal.text != nullptr) {
    Fail(run, checks.refusal);
    if (checks.variant.refusal != nullptr) {
      run.checkFailed[static_cast<int>(checks.variant.group)] = true;
    }
    return;
  }
  if (AnyCheckFailed(run) || Interrupted(run)) return;

  const auto eraseResult = static_cast<uint8_t>(SendErase_A(hSerial));
  if (eraseResult != 0) return Fail(run, EraseFailureMessage(eraseResult));

  if (Interrupted(run)) return;
  run.endFlag = false;
  ++run.restartRequests;
  ReconnectAfterErase(*run.ui, *run.links);
}

void RunBootloaderStage(UpdateRun& run) {
  const StageChecks checks = RunBootloaderChecks(hSerial);
  if (checks.byGate) return RefuseByGate(run, checks.refusal.text);
  if (checks.refusal.text != nullptr) return Fail(run, checks.refusal);

  constexpr Outcome kSilent = Outcome::BootloaderSilent;
  if (SendErase_B(hSerial) != 0) return Fail(run, {msg::kNoEraseReply, kSilent});
  if (SendUpdate(hSerial) != 0) return Fail(run, {msg::kNoUpdateReply, kSilent});

  const uint8_t transferResult = SendFW(hSerial);
  if (transferResult != 0 && Interrupted(run)) return;
  const FinalMessage final = TransferResultMessage(transferResult, IsUsbModel(SelectedModelName()));
  run.ui->StopElapsedTimer();
  run.ui->ShowMessage(final.text, final.caption,
                      final.isError ? MessageIcon::Error : MessageIcon::Information, final.outcome);
}

}  // namespace

void RunStagePass(UpdateRun& run) {
  DummyComm(hSerial);
  const auto kind = static_cast<uint8_t>(ConfirmComm(hSerial));
  if (kind == plc::kReplyKindFirmware) {
    // The running firmware took every restart request and still answers: a
    // further request would loop for ever, on prompts or silently.
    if (run.restartRequests >= kRestartRequestLimit) {
      return Fail(run, {msg::kNoBootloader, Outcome::NoBootloader});
    }
    return RunFirmwareStage(run);
  }
  if (kind == plc::kReplyKindBootloader) return RunBootloaderStage(run);
  Fail(run, HandshakeFailureMessage(kind));
}
