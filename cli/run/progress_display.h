#pragma once
// The status panel of the window as one terminal line: a thread reads the
// shared variables every 100 ms and redraws the line in place, with what is
// happening during waits and retries and, once programming has run a few
// seconds, the transfer rate and the time left. Without a terminal it prints
// a line at each change of phase and each tenth of the way, at most one a
// second, and one line per wait or retry. It also counts the elapsed seconds,
// as the window's one-second timer does, until the worker stops it; then it
// draws once more, so that the last line before the final message shows what
// the core reported last (100 % after a transfer), not what the 100 ms
// sampler last happened to see.

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "cli/output/console.h"
#include "cli/output/transcript.h"
#include "cli/run/run_reports.h"

class ProgressDisplay final : public ActivityListener {
 public:
  // `transcript` (may be null) records what the person is shown of waits and retries.
  ProgressDisplay(Console& console, Transcript* transcript = nullptr)
      : console_(console), transcript_(transcript) {}
  ~ProgressDisplay() override { Stop(); }
  ProgressDisplay(const ProgressDisplay&) = delete;
  ProgressDisplay& operator=(const ProgressDisplay&) = delete;

  void Start();
  // Ends the thread.
  void Stop();
  // The worker calls this just before its final message (on its own thread).
  void StopElapsedTimer();
  // While paused (a prompt waits for the person), nothing is drawn.
  void Pause(bool paused) { paused_ = paused; }

  void ShowActivity(const std::string& text) override;
  void ClearActivity() override;

  // The line for the present shared state, e.g.
  // "Status: Programming  Progress:  42 %  Elapsed Time:  17 sec  # of Error/Total Error: 0/0".
  static std::string StatusLine();
  // ", 11.3 KiB/s, 0:42 left" for `bytes` sent in `seconds` at `percent`.
  static std::string RateAndTimeLeft(uint64_t bytes, double seconds, int percent);

 private:
  using Clock = std::chrono::steady_clock;
  void Run();
  // `last`: the line after the timer stopped, drawn whatever the time since the
  // line before, and only when one was drawn before.
  void Draw(bool last);

  Console& console_;
  Transcript* transcript_;
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<bool> timerRunning_{false};
  std::atomic<bool> paused_{false};
  std::mutex activityLock_;
  std::string activity_;
  // Draw's own state: the display thread draws, and the worker the last line.
  std::mutex drawLock_;
  bool drawn_ = false;
  std::string lastPlainKey_;
  int32_t lastPlainPercent_ = -1;
  Clock::time_point lastPlainAt_{};
  Clock::time_point programmingSince_{};
  bool programming_ = false;
};
