/*
 * Passes the core's reports on: each failed attempt becomes activity text, a transcript event, a
 * verbose line and a retry event, while phase and progress go only to the JSON stream when there
 * is one.
 */
#include "cli/run_reports.h"

#include "cli/json_events.h"

std::string CliRunListener::AttemptText(const FailedAttempt& attempt) {
  std::string text = AttemptFailureName(attempt.why);
  text += attempt.why == AttemptFailure::ShortWrite ? " of " : " to ";
  text += CommandName(attempt.command);
  // At the last allowed failure the text ends in "giving up" instead of counting attempts.
  if (attempt.failures >= attempt.maxFailures) return text + ", giving up";
  return text + ", attempt " + std::to_string(attempt.failures + 1) + " of " +
         std::to_string(attempt.maxFailures);
}

void CliRunListener::AttemptFailed(const FailedAttempt& attempt) {
  const std::string text = AttemptText(attempt);
  activity_.ShowActivity(text);
  if (transcript_ != nullptr) transcript_->Event("ATTEMPT-FAILED", text);
  // The indented line appears only under verbose output; the activity text above is shown at any
  // verbosity.
  if (console_.verbosity() == Verbosity::Verbose) console_.Detail("  " + text);
  if (events_ != nullptr) events_->Retry(attempt);
}

void CliRunListener::Answered(Command) { activity_.ClearActivity(); }

void CliRunListener::PhaseChanged(int32_t phase, int32_t percent) {
  if (events_ != nullptr) events_->Phase(phase, percent);
}

void CliRunListener::ProgressChanged(int32_t percent) {
  if (events_ != nullptr) events_->Progress(percent);
}
