/*
 * Runs each stage's read-only checks and records what they found in a StageChecks, stopping at the
 * first refusal. On the running firmware it checks the identifier, then either reads and gates the
 * bootloader version or checks the variant registers. On the bootloader it checks the identifier,
 * then reads and gates the version where the model needs it. Neither path sends erase or restart
 * commands.
 */
#include "update/stage_checks.h"

#include "catalogue/model_traits.h"
#include "catalogue/shared_state.h"
#include "protocol/bootloader_commands.h"
#include "protocol/runtime_commands.h"
#include "update/messages.h"
#include "update/version_gate.h"

namespace {

void JudgeVersion(StageChecks& checks) {
  // The version is recorded before the gate, so a refused check still reports what was read.
  checks.version = KQ_fu_version;
  if (const char* refusal = VersionGateRefusal(KQ_fu_version)) {
    checks.refusal = {refusal, Outcome::BootloaderVersionRefused};
    checks.byGate = true;
  }
}

}  // namespace

StageChecks RunFirmwareChecks(Link* link) {
  StageChecks checks;
  const auto idResult = static_cast<uint8_t>(CheckID_A(link, &checks.id));
  if (idResult != 0) {
    checks.refusal = CheckIdFailureMessage(idResult);
    return checks;
  }
  checks.idAccepted = true;

  // Models that read the bootloader version skip the variant registers at this stage.
  if (SelectedTraits().readsBootloaderVersion) {
    checks.versionAsked = true;
    // read_fu_version_A asks on hSerial, the link of the run.
    KQ_fu_version = static_cast<uint8_t>(read_fu_version_A());
    JudgeVersion(checks);
    return checks;
  }
  checks.variant = CheckVariant(link);
  if (checks.variant.applies && checks.variant.refusal != nullptr) {
    checks.refusal = {checks.variant.refusal, Outcome::VariantRefused};
  }
  return checks;
}

StageChecks RunBootloaderChecks(Link* link) {
  StageChecks checks;
  if (CheckID_B(link, &checks.id) != 0) {
    checks.refusal = {msg::kPlcTypeWrong, Outcome::PlcTypeWrong};
    return checks;
  }
  checks.idAccepted = true;

  if (SelectedTraits().readsBootloaderVersion) {
    checks.versionAsked = true;
    if (read_fu_version_B() != 0) {
      checks.refusal = {msg::kNoVersionReply, Outcome::BootloaderSilent};
      return checks;
    }
    JudgeVersion(checks);
  }
  return checks;
}
