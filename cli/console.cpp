/*
 * Writes to two streams, the person's and the script's, under one mutex. It tracks a status line
 * or an open prompt on the person's stream, which later output must end with a newline first. Each
 * stream has its own dead flag, and after a write error that stream is skipped for good. Results
 * go to the script's stream and are repeated to the person only when the person's stream is a
 * terminal and the script's is not.
 */
#include "cli/console.h"

void Console::Put(std::FILE* out, bool& dead, const std::string& text) {
  if (dead) return;
  std::fputs(text.c_str(), out);
  std::fflush(out);
  // Nobody is listening any more; the update goes on without this stream.
  if (std::ferror(out)) dead = true;
}

void Console::EndStatusLine() {
  // There is nothing to end: no status text is shown and no prompt is waiting for Enter.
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
  // Tell takes lock_ and the mutex is not recursive, so Detail must not be called while lock_ is
  // held.
  if (verbosity_ == Verbosity::Verbose) Tell(line);
}

void Console::Status(const std::string& line) {
  if (verbosity_ == Verbosity::Quiet) return;
  std::lock_guard<std::mutex> hold(lock_);
  if (!personIsTerminal_) {
    Put(person_, personDead_, line + "\n");
    return;
  }
  if (line == statusShown_) return;
  // Pad over what a longer previous line left behind.
  const size_t pad = statusShown_.size() > line.size() ? statusShown_.size() - line.size() : 0;
  Put(person_, personDead_, "\r" + line + std::string(pad, ' '));
  statusShown_ = line;
}

void Console::Result(const std::string& line) {
  std::lock_guard<std::mutex> hold(lock_);
  ShowResult(line);
}

// Takes no lock itself; Result and ResultUnlessShown hold lock_ when they call it.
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
