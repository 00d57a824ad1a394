/*
 * Draws the live lines of several ports on standard error. On a terminal, Update redraws the whole
 * block at most every 100 ms: it moves the cursor up over the rows it drew last time, rewrites
 * each line cut to the terminal's width, and clears leftover rows, while TerminalLines chooses
 * what fits in the window's height. Without a terminal, Update writes a port's line only when its
 * phase, prompt or status changes, and SetFooter writes each changed footer.
 */
#include "cli/parallel/live_lines.h"

#include <algorithm>
#include <cstdio>

#include "cli/os/terminal_columns.h"
#include "cli/text/terminal_line.h"

int PortLinesDisplay::StandardErrorColumns() { return TerminalColumns(stderr); }
int PortLinesDisplay::StandardErrorRows() { return TerminalRows(stderr); }

std::vector<std::string> PortLinesDisplay::TerminalLines(int rows) const {
  std::vector<std::string> lines;
  // A block taller than the window scrolls at each redraw; keep one row free.
  const size_t fit = rows > 2 ? static_cast<size_t>(rows - 1) : 0;
  if (fit == 0 || runs_.size() + 1 <= fit) {
    for (const PortRun& run : runs_) lines.push_back(run.LiveLine());
    lines.push_back(footer_);
    return lines;
  }
  // The ports that wait for the person come first, then those still running.
  std::vector<const PortRun*> running;
  for (const PortRun& run : runs_) {
    if (!run.Ended() && !run.prompt.empty()) running.push_back(&run);
  }
  for (const PortRun& run : runs_) {
    if (!run.Ended() && run.prompt.empty()) running.push_back(&run);
  }
  size_t ended = 0;
  size_t failed = 0;
  for (const PortRun& run : runs_) {
    if (!run.Ended()) continue;
    ++ended;
    if (run.status != 0) ++failed;
  }
  // Two rows are kept for the count line and the footer. E.g. 10 rows give fit 9, so with 12 ports
  // running 7 are shown and the count reads "12 ports: 12 running (5 not shown), 0 ended".
  const size_t shown = std::min(running.size(), fit - 2);
  for (size_t i = 0; i < shown; ++i) lines.push_back(running[i]->LiveLine());
  std::string count = std::to_string(runs_.size()) + " ports: " +
                      std::to_string(running.size()) + " running";
  if (shown < running.size()) count += " (" + std::to_string(running.size() - shown) + " not shown)";
  count += ", " + std::to_string(ended) + " ended";
  if (failed > 0) count += ", " + std::to_string(failed) + " failed";
  lines.push_back(count);
  lines.push_back(footer_);
  return lines;
}

void PortLinesDisplay::Update(bool force) {
  const Clock::time_point now = Clock::now();
  if (terminal_) {
    // force draws at once and skips the 100 ms limit.
    if (!force && now < nextDraw_) return;
    nextDraw_ = now + std::chrono::milliseconds(100);
    std::string block;
    // ESC[nA moves the cursor up n rows, to the first line of the last draw; the first draw has
    // nothing to climb.
    if (drawn_ > 0) block += "\x1b[" + std::to_string(drawn_) + "A";
    const size_t room = LineRoom(columns_());
    const std::vector<std::string> lines = TerminalLines(rows_());
    // \r and ESC[K return to column 0 and clear the line, so a shorter line leaves nothing of the
    // longer one behind it.
    for (const std::string& line : lines) block += "\r\x1b[K" + CutToColumns(line, room) + "\n";
    // Rows the last draw used and this one does not: cleared.
    for (int extra = drawn_ - static_cast<int>(lines.size()); extra > 0; --extra) block += "\r\x1b[K\n";
    // drawn_ never shrinks: rows that were cleared stay part of the block, so the next draw climbs
    // over them too.
    drawn_ = std::max(drawn_, static_cast<int>(lines.size()));
    write_(block);
    return;
  }
  // Without a terminal: a line when a port's state changes, not its percent.
  lastKeys_.resize(runs_.size());
  for (size_t i = 0; i < runs_.size(); ++i) {
    const PortRun& run = runs_[i];
    // Percent is left out of the key, so progress alone writes nothing.
    const std::string key = run.phase + "|" + run.prompt + "|" + std::to_string(run.status);
    if (key == lastKeys_[i]) continue;
    lastKeys_[i] = key;
    write_(run.LiveLine() + "\n");
  }
}

void PortLinesDisplay::SetFooter(const std::string& footer) {
  // An unchanged footer writes nothing; on a terminal the new footer shows at the next Update.
  if (footer == footer_) return;
  footer_ = footer;
  if (!terminal_ && !footer.empty()) write_(footer + "\n");
}
