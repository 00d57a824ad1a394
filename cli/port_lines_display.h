#pragma once
// Several ports' live lines: on a terminal one line per port (and a footer),
// drawn again in place; elsewhere a line each time a port's state changes,
// never for its percent alone.

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cli/port_runs.h"

class PortLinesDisplay {
 public:
  using Write = std::function<void(const std::string&)>;
  using Clock = std::chrono::steady_clock;

  PortLinesDisplay(std::vector<PortRun>& runs, bool terminal, Write write)
      : runs_(runs), terminal_(terminal), write_(std::move(write)) {}

  void Update(bool force);
  void SetFooter(const std::string& footer);

 private:
  std::vector<PortRun>& runs_;
  bool terminal_;
  Write write_;
  int drawn_ = 0;
  std::string footer_;
  std::vector<std::string> lastKeys_;
  Clock::time_point nextDraw_{};
};
