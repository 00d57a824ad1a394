#pragma once
// The operator seam on a terminal: the worker's messages as lines for the
// person (standard error) and the final one also for a script (standard
// output), its prompts answered with Enter (or by --yes, or at once when no
// terminal is there to answer), its waits shown while they last. A stop
// request ends a prompt or a wait at once; the messages the worker shows after
// it are consequences of the stop, recorded but not shown.

#include <string>

#include "cli/cli_links.h"
#include "cli/console.h"
#include "cli/progress_display.h"
#include "cli/stop_request.h"
#include "cli/transcript.h"
#include "update/operator.h"

class TerminalOperator final : public Operator {
 public:
  struct Setup {
    bool assumeYes = false;
    bool stdinIsTerminal = false;
    int stdinFd = 0;
  };
  TerminalOperator(Console& console, ProgressDisplay& display, const CliLinks& links,
                   const StopRequest& stop, Transcript* transcript, Setup setup)
      : console_(console),
        display_(display),
        links_(links),
        stop_(stop),
        transcript_(transcript),
        setup_(setup) {}

  void ShowMessage(const char* text, const char* caption, MessageIcon icon) override;
  void EnableStartControl(bool) override {}
  void StopElapsedTimer() override { display_.StopElapsedTimer(); }
  void WaitSeconds(unsigned seconds) override;

  // The last message that was not a prompt and came before any stop: the
  // run's final message, in the worker's words (for the exit status) and as
  // shown.
  bool hasFinalMessage() const { return hasFinal_; }
  const std::string& finalText() const { return finalText_; }
  const std::string& finalCaption() const { return finalCaption_; }
  const std::string& finalShown() const { return finalShown_; }

  // The reconnect prompts are the only messages that wait for the operator
  // to act on the PLC; every other message just reports.
  static bool IsPrompt(const char* text);

 private:
  void AnswerPrompt();
  void Record(const char* what, const std::string& detail);

  Console& console_;
  ProgressDisplay& display_;
  const CliLinks& links_;
  const StopRequest& stop_;
  Transcript* transcript_;
  Setup setup_;
  bool hasFinal_ = false;
  std::string finalText_;
  std::string finalCaption_;
  std::string finalShown_;
};
