#include "cli/output/console.h"

#include <algorithm>

#include "cli/os/terminal_columns.h"
#include "cli/text/terminal_line.h"

void Console::Put(std::FILE* out, bool& dead, const std::string& text) {
  if (dead) return;
  std::fputs(text.c_str(), out);
  std::fflush(out);
  // Nobody is listening any more; the update goes on without this stream.
  if (std::ferror(out)) dead = true;
}

void Console::EndStatusLine() {
  if (statusShown_.empty() && !askOpen_) return;
  Put(person_, personDead_, "\n");
  statusShown_.clear();
  askOpen_ = false;
}

void Console::Say(const std::string& line) {
  if (verbosity_ == Verbosity::Quiet) return;
  Tell(line);
}

void Console::Tell(const std::string& line) {
  std::lock_guard<std::mutex> hold(lock_);
  EndStatusLine();
  Put(person_, personDead_, line + "\n");
}

void Console::Ask(const std::string& text) {
  std::lock_guard<std::mutex> hold(lock_);
  EndStatusLine();
  Put(person_, personDead_, text);
  askOpen_ = true;
}

void Console::Answered() {
  std::lock_guard<std::mutex> hold(lock_);
  // The terminal echoed the Enter; a file on standard error did not see it.
  if (askOpen_ && !personIsTerminal_) Put(person_, personDead_, "\n");
  askOpen_ = false;
}

void Console::Detail(const std::string& line) {
  if (verbosity_ == Verbosity::Verbose) Tell(line);
}

void Console::Status(const std::string& line, const std::string& tail) {
  if (verbosity_ == Verbosity::Quiet) return;
  std::lock_guard<std::mutex> hold(lock_);
  // The final message ends the run's status: a late draw must not follow it.
  if (resultShown_) return;
  if (!personIsTerminal_) {
    Put(person_, personDead_, line + tail + "\n");
    return;
  }
  const size_t room = LineRoom(TerminalColumns(person_));
  const std::string shown = FitHeadAndTail(line, tail, room);
  if (shown == statusShown_) return;
  // Blank what a longer previous line left behind, within the room: spaces,
  // which every console takes, where an escape sequence needs one that obeys.
  const size_t before = std::min(DisplayColumns(statusShown_), room);
  const size_t now = DisplayColumns(shown);
  Put(person_, personDead_, "\r" + shown + std::string(before > now ? before - now : 0, ' '));
  statusShown_ = shown;
}

void Console::Result(const std::string& line) {
  std::lock_guard<std::mutex> hold(lock_);
  ShowResult(line);
}

void Console::ShowResult(const std::string& line) {
  resultShown_ = true;
  EndStatusLine();
  Put(script_, scriptDead_, line + "\n");
  if (personIsTerminal_ && !scriptIsTerminal_) Put(person_, personDead_, line + "\n");
}

void Console::ResultUnlessShown(const std::string& line) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!resultShown_) ShowResult(line);
}
