/*
 * Draws the ports' live lines through the given writer. On a terminal it redraws the whole block
 * in place, at most every 100 ms unless forced. Elsewhere it writes a line only when a port's
 * phase, prompt or status changes.
 */
#include "cli/port_lines_display.h"

#include <cstdio>

#include "cli/terminal_line.h"

int PortLinesDisplay::StandardErrorColumns() { return TerminalColumns(stderr); }

void PortLinesDisplay::Update(bool force) {
  const Clock::time_point now = Clock::now();
  if (terminal_) {
    if (!force && now < nextDraw_) return;
    nextDraw_ = now + std::chrono::milliseconds(100);
    std::string block;
    // Moves the cursor up over the last block (every run plus the footer) so the new one
    // overwrites it; the first draw has nothing to move over.
    if (drawn_ > 0) block += "\x1b[" + std::to_string(drawn_) + "A";
    const size_t room = LineRoom(columns_());
    for (const PortRun& run : runs_) block += "\r\x1b[K" + CutToColumns(run.LiveLine(), room) + "\n";
    block += "\r\x1b[K" + CutToColumns(footer_, room) + "\n";
    drawn_ = static_cast<int>(runs_.size()) + 1;
    write_(block);
    return;
  }
  // Without a terminal: a line when a port's state changes, not its percent.
  lastKeys_.resize(runs_.size());
  for (size_t i = 0; i < runs_.size(); ++i) {
    const PortRun& run = runs_[i];
    // The percent is left out of the key, so progress alone prints nothing; the key always holds
    // "|", so the first call prints every run.
    const std::string key = run.phase + "|" + run.prompt + "|" + std::to_string(run.status);
    if (key == lastKeys_[i]) continue;
    lastKeys_[i] = key;
    write_(run.LiveLine() + "\n");
  }
}

void PortLinesDisplay::SetFooter(const std::string& footer) {
  // An unchanged footer writes nothing; off a terminal a new non-empty one is printed once, on a
  // terminal it shows at the next Update.
  if (footer == footer_) return;
  footer_ = footer;
  if (!terminal_ && !footer.empty()) write_(footer + "\n");
}
