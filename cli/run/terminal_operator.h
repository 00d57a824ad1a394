#pragma once
// The operator seam on a terminal: the worker's messages as lines for the
// person (standard error) and the final one also for a script (standard
// output), its prompts answered with Enter (or by --yes, or at once when no
// terminal is there to answer), its waits shown while they last. A stop
// request ends a prompt or a wait at once; the worker then ends the run as
// interrupted, with no message of its own.

#include <string>

#include "cli/links/cli_links.h"
#include "cli/os/stop_request.h"
#include "cli/output/console.h"
#include "cli/output/transcript.h"
#include "cli/run/progress_display.h"
#include "update/operator.h"

class TerminalOperator final : public Operator {
 public:
  struct Setup {
    bool assumeYes = false;
    bool stdinIsTerminal = false;
    int stdinFd = 0;
  };
  // `listener` (may be null) is what the core reports to.
  TerminalOperator(Console& console, ProgressDisplay& display, const CliLinks& links,
                   const StopRequest& stop, Transcript* transcript, Setup setup,
                   RunListener* listener = nullptr)
      : console_(console),
        display_(display),
        links_(links),
        stop_(stop),
        transcript_(transcript),
        setup_(setup),
        listener_(listener) {}

  void ShowMessage(const char* text, const char* caption, MessageIcon icon,
                   Outcome outcome) override;
  void EnableStartControl(bool) override {}
  void StopElapsedTimer() override { display_.StopElapsedTimer(); }
  void WaitSeconds(unsigned seconds) override;
  RunListener* Listener() override { return listener_; }
  void RunInterrupted(bool eraseBegun) override;

  // The worker's text as the person sees it: a port named whole where the
  // worker's message has room for nine characters.
  std::string ShownText(const char* text, Outcome outcome) const;

  // The run's final message: the last one that was not a prompt, as shown
  // and with its kind; or the interruption.
  bool hasFinalMessage() const { return hasFinal_; }
  Outcome finalOutcome() const { return finalOutcome_; }
  const std::string& finalCaption() const { return finalCaption_; }
  const std::string& finalShown() const { return finalShown_; }  // "CAPTION: text"
  const std::string& finalText() const { return finalText_; }    // text as shown
  bool interrupted() const { return interrupted_; }
  bool eraseBegun() const { return eraseBegun_; }

 private:
  void AnswerPrompt();
  void Record(const char* what, const std::string& detail);

  Console& console_;
  ProgressDisplay& display_;
  const CliLinks& links_;
  const StopRequest& stop_;
  Transcript* transcript_;
  Setup setup_;
  RunListener* listener_;
  bool hasFinal_ = false;
  Outcome finalOutcome_ = Outcome::Prompt;
  std::string finalText_;
  std::string finalCaption_;
  std::string finalShown_;
  bool interrupted_ = false;
  bool eraseBegun_ = false;
};
