#pragma once
// Where plcburn's text goes. The person reads standard error: the header,
// prompts, progress and messages. A script reads standard output: only the
// final message (and --list-ports, --version, --help). A stream whose reader
// went away (a closed pipe) is given up for the rest of the run, silently:
// output trouble must never stop an update, the exit status still tells the
// result.

#include <cstdio>
#include <mutex>
#include <string>

enum class Verbosity { Quiet, Normal, Verbose };

class Console {
 public:
  Console(std::FILE* person, bool personIsTerminal, std::FILE* script, bool scriptIsTerminal,
          Verbosity verbosity)
      : person_(person),
        script_(script),
        personIsTerminal_(personIsTerminal),
        scriptIsTerminal_(scriptIsTerminal),
        verbosity_(verbosity) {}
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  bool personIsTerminal() const { return personIsTerminal_; }
  Verbosity verbosity() const { return verbosity_; }

  // A line for the person; none when quiet.
  void Say(const std::string& line);
  // A line the person must see even when quiet (a prompt that waits).
  void Tell(const std::string& line);
  // Text that waits on the same line for the person's Enter; Answered() once
  // the Enter (echoed by the terminal) has ended that line.
  void Ask(const std::string& text);
  void Answered();
  // Only with --verbose.
  void Detail(const std::string& line);
  // The status line: on a terminal redrawn in place and cut to the terminal's
  // width, `tail` (what is happening now) kept whole where it fits; else one
  // line; none when quiet, nor once the final message is shown.
  void Status(const std::string& line, const std::string& tail = "");
  // The run's final message: standard output, and the person's terminal too
  // when standard output goes elsewhere.
  void Result(const std::string& line);
  // The same, unless a result was already shown: an end at once (a second
  // Ctrl-C) that races the run's own end tells one final message, not two.
  void ResultUnlessShown(const std::string& line);

 private:
  // With lock_ held.
  void EndStatusLine();
  void ShowResult(const std::string& line);
  void Put(std::FILE* out, bool& dead, const std::string& text);

  std::FILE* person_;
  std::FILE* script_;
  bool personIsTerminal_;
  bool scriptIsTerminal_;
  Verbosity verbosity_;
  std::mutex lock_;
  bool personDead_ = false;
  bool scriptDead_ = false;
  std::string statusShown_;  // the status line on screen, on a terminal
  bool askOpen_ = false;     // a question waits at the end of the last line
  bool resultShown_ = false;
};
