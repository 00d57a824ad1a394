#pragma once
// Several ports' live lines: on a terminal one line per port (and a footer),
// drawn again in place from N lines up, each cut to the terminal's width so
// that none wraps and the block never scrolls; elsewhere a line each time a
// port's state changes, never for its percent alone.

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cli/parallel/child_runs.h"

class PortLinesDisplay {
 public:
  using Write = std::function<void(const std::string&)>;
  using Clock = std::chrono::steady_clock;
  // The terminal's width (or height) at each draw; 0 when unknown.
  using Columns = std::function<int()>;
  using Rows = std::function<int()>;

  // `write` writes to standard error, whose width `columns` and height `rows`
  // tell. More ports than the terminal has rows: the ports still running (a
  // prompt first), and a line that counts the others.
  PortLinesDisplay(std::vector<PortRun>& runs, bool terminal, Write write,
                   Columns columns = StandardErrorColumns, Rows rows = StandardErrorRows)
      : runs_(runs),
        terminal_(terminal),
        write_(std::move(write)),
        columns_(std::move(columns)),
        rows_(std::move(rows)) {}

  void Update(bool force);
  void SetFooter(const std::string& footer);

 private:
  static int StandardErrorColumns();
  static int StandardErrorRows();
  // The lines of one terminal draw, footer last.
  std::vector<std::string> TerminalLines(int rows) const;

  std::vector<PortRun>& runs_;
  bool terminal_;
  Write write_;
  Columns columns_;
  Rows rows_;
  int drawn_ = 0;
  std::string footer_;
  std::vector<std::string> lastKeys_;
  Clock::time_point nextDraw_{};
};
