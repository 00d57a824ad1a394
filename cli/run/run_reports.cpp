/*
 * Turns the core's run reports into what the person, the transcript and the JSON stream see:
 * failed attempts as activity text, phase and progress forwarded as events, and a lost link
 * remembered so that the final message can say what state the PLC was left in.
 */
#include "cli/run/run_reports.h"

#include "cli/os/process_env.h"
#include "cli/os/program_name.h"
#include "cli/run/json_events.h"

std::string CliRunListener::AttemptText(const FailedAttempt& attempt) {
  std::string text = AttemptFailureName(attempt.why);
  // A short write is "of" a command, any other failure "to" it, as in "no answer to VERSION".
  text += attempt.why == AttemptFailure::ShortWrite ? " of " : " to ";
  text += CommandName(attempt.command);
  // failures counts those so far: at 2 of 6 the text reads "attempt 3 of 6"; once it reaches the
  // maximum it reads "giving up".
  if (attempt.failures >= attempt.maxFailures) return text + ", giving up";
  return text + ", attempt " + std::to_string(attempt.failures + 1) + " of " +
         std::to_string(attempt.maxFailures);
}

void CliRunListener::AttemptFailed(const FailedAttempt& attempt) {
  const std::string text = AttemptText(attempt);
  activity_.ShowActivity(text);
  if (transcript_ != nullptr) transcript_->Event("ATTEMPT-FAILED", text);
  if (console_.verbosity() == Verbosity::Verbose) console_.Detail("  " + text);
  if (events_ != nullptr) events_->Retry(attempt);
}

void CliRunListener::Answered(Command) { activity_.ClearActivity(); }

void CliRunListener::LinkLost(int osError, bool eraseBegun) {
  // Only the first loss is kept; a later report changes neither the cause nor the erase state.
  if (lostError_ != 0) return;
  lostError_ = osError;
  lostAfterErase_ = eraseBegun;
  const std::string cause = OsErrorText(osError);
  if (transcript_ != nullptr) {
    transcript_->Event("LINK-LOST", cause + " (error " + std::to_string(osError) + ")");
  }
  if (events_ != nullptr) events_->LinkLost(cause, eraseBegun);
}

// Read after the worker has ended, from what LinkLost kept; empty when no loss was reported.
std::string CliRunListener::LinkLostLine() const {
  if (lostError_ == 0) return "";
  std::string line = std::string(kProgramName) + ": the link to the PLC is gone (" +
                     OsErrorText(lostError_) + "); ";
  if (lostAfterErase_) {
    return line + "the erase had begun, so the PLC holds an incomplete image. Reconnect it, "
                  "restart it and run " + kProgramName + " again to finish the update.";
  }
  return line + "nothing was erased. Reconnect the PLC and run " + kProgramName + " again.";
}

// The erase flag is atomic because a second Ctrl-C reads it on the signal thread while the worker
// is still reporting.
void CliRunListener::PhaseChanged(int32_t phase, int32_t percent) {
  // The phases after Idle begin with the bootloader's erase.
  if (phase != 0) eraseBegun_.store(true);
  if (events_ != nullptr) events_->Phase(phase, percent);
}

void CliRunListener::ProgressChanged(int32_t percent) {
  if (events_ != nullptr) events_->Progress(percent);
}
