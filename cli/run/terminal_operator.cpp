/*
 * Carries the worker's messages to the person: prompts pause the progress display and wait for
 * Enter unless --yes or a missing terminal answers them, while other messages are printed with any
 * open-failure reasons and kept as the final message. Each step is also recorded in the transcript
 * when one is given.
 */
#include "cli/run/terminal_operator.h"

#include <chrono>

#include "cli/os/enter_key.h"
#include "cli/os/program_name.h"
#include "cli/run/open_failure_text.h"

void TerminalOperator::Record(const char* what, const std::string& detail) {
  if (transcript_ != nullptr) transcript_->Event(what, detail);
}

std::string TerminalOperator::ShownText(const char* text, Outcome outcome) const {
  const OpenFailure& failure = links_.lastFailure();
  // Only a link that failed to open swaps in the message with the whole port name; otherwise the
  // worker's text stands.
  if (outcome == Outcome::LinkNotOpened && failure.failed) return OpenFailureMessage(failure);
  return text;
}

void TerminalOperator::RunInterrupted(bool eraseBegun) {
  interrupted_ = true;
  eraseBegun_ = eraseBegun;
  Record("INTERRUPTED", eraseBegun ? "the erase had begun" : "nothing erased");
}

void TerminalOperator::ShowMessage(const char* text, const char* caption, MessageIcon,
                                   Outcome outcome) {
  std::string shown = std::string(caption) + ": " + ShownText(text, outcome);
  if (outcome == Outcome::Prompt) {
    Record("MESSAGE", shown);
    // The display is paused before the question is printed and resumed after the answer, so the
    // status line cannot overwrite the prompt.
    display_.Pause(true);
    // Even --quiet shows a prompt that waits for the person.
    if (!setup_.assumeYes && setup_.stdinIsTerminal) {
      console_.Tell(shown);
    } else {
      console_.Say(shown);
    }
    AnswerPrompt();
    display_.Pause(false);
    return;
  }
  std::vector<std::string> reasons;
  const OpenFailure& failure = links_.lastFailure();
  if (outcome == Outcome::LinkNotOpened && failure.failed) reasons = OpenFailureReason(failure);
  Record("MESSAGE", shown);
  console_.Result(shown);
  for (const std::string& line : reasons) {
    Record("REASON", line);
    console_.Tell(line);
  }
  // Each message that is not a prompt replaces the one kept before, so after the run the kept one
  // is the last shown.
  hasFinal_ = true;
  finalOutcome_ = outcome;
  finalText_ = ShownText(text, outcome);
  finalCaption_ = caption;
  finalShown_ = shown;
}

void TerminalOperator::AnswerPrompt() {
  if (setup_.assumeYes) {
    console_.Say("(answered by --yes)");
    Record("PROMPT", "answered by --yes");
    return;
  }
  if (!setup_.stdinIsTerminal) {
    console_.Say(std::string(kProgramName) +
                 ": no terminal on standard input; the prompt is taken as answered");
    Record("PROMPT", "taken as answered: no terminal on standard input");
    return;
  }
  console_.Ask("Press Enter to continue... ");
  // WaitForEnter returns false when a stop ends the wait; the prompt is then left unanswered for
  // the worker to end the run.
  if (WaitForEnter(setup_.stdinFd, stop_)) {
    console_.Answered();
    Record("PROMPT", "answered by Enter");
  } else {
    Record("PROMPT", "not answered: stopped");
  }
}

void TerminalOperator::WaitSeconds(unsigned seconds) {
  const std::string what = "waiting " + std::to_string(seconds) + " s for the PLC to restart";
  // With a stop already requested the wait and its activity line are skipped entirely.
  if (stop_.requested()) return;
  display_.ShowActivity(what);
  // WaitFor returns early on a stop, so the restart wait is cut short.
  stop_.WaitFor(std::chrono::seconds(seconds));
  display_.ClearActivity();
}
