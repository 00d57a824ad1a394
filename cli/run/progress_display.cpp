/*
 * Draws the shared run state as one status line from a thread woken every 100 ms: Run ticks the
 * elapsed seconds and calls Draw, which adds rate and time left once programming has run a while,
 * and either redraws in place on a terminal or throttles plain lines. The worker draws one last
 * line through StopElapsedTimer, so drawLock_ keeps the two threads out of Draw's state, and
 * activityLock_ guards the wait or retry text shown beside the line.
 */
#include "cli/run/progress_display.h"

#include <cstdio>

#include "catalogue/shared_state.h"
#include "catalogue/status_word.h"

namespace {

// An unknown phase leaves the word out, as the window's panel does.
const char* PhaseWord(int32_t status) {
  const char* word = FlashStatusWord(status);
  return word != nullptr ? word : "";
}

// Rate and time left once programming has run this long: before, one block
// more or less swings the figures wildly.
constexpr double kRateAfterSeconds = 3.0;

}  // namespace

// Fixed-width fields keep the line the same length as the numbers change; snprintf cuts anything
// beyond the buffer rather than overrunning it.
std::string ProgressDisplay::StatusLine() {
  char line[160];
  std::snprintf(
      line, sizeof line,
      "Status: %-11s  Progress: %3d %%  Elapsed Time: %3d sec  # of Error/Total Error: %d/%d",
      PhaseWord(flashStatus), static_cast<int>(progress), static_cast<int>(elapsedTime),
      static_cast<int>(errCounter), static_cast<int>(totalErrCounter));
  return line;
}

std::string ProgressDisplay::RateAndTimeLeft(uint64_t bytes, double seconds, int percent) {
  // A zero time or percent would divide by zero, so no figures are shown until both are positive.
  if (seconds <= 0 || percent <= 0) return "";
  // Time left scales the time so far by the share still to go: 30 s at 40 % gives 30 × 60 / 40 =
  // 45 s, rounded and shown as 0:45.
  const double left = seconds * (100 - percent) / percent;
  const auto whole = static_cast<long>(left + 0.5);
  char text[64];
  std::snprintf(text, sizeof text, ", %.1f KiB/s, %ld:%02ld left",
                static_cast<double>(bytes) / 1024.0 / seconds, whole / 60, whole % 60);
  return text;
}

void ProgressDisplay::ShowActivity(const std::string& text) {
  {
    std::lock_guard<std::mutex> hold(activityLock_);
    // A repeated identical report returns here, so the transcript and a non-terminal console see
    // each text once.
    if (activity_ == text) return;
    activity_ = text;
  }
  if (transcript_ != nullptr) transcript_->Event("SHOWN", text);
  if (!console_.personIsTerminal()) console_.Say(text);
}

void ProgressDisplay::ClearActivity() {
  std::lock_guard<std::mutex> hold(activityLock_);
  activity_.clear();
}

void ProgressDisplay::Start() {
  if (running_) return;
  running_ = true;
  timerRunning_ = true;
  thread_ = std::thread([this] { Run(); });
}

void ProgressDisplay::Stop() {
  if (!running_) return;
  running_ = false;
  thread_.join();
}

void ProgressDisplay::StopElapsedTimer() {
  timerRunning_ = false;
  // The worker draws here while the display thread may still be drawing; a paused display stays
  // silent.
  if (running_ && !paused_) Draw(true);
}

void ProgressDisplay::Draw(bool last) {
  std::lock_guard<std::mutex> hold(drawLock_);
  // With no line drawn yet there is nothing for a last line to follow, so none is added.
  if (last && !drawn_) return;
  drawn_ = true;
  std::string line = StatusLine();
  const auto now = Clock::now();
  const int32_t phase = flashStatus;
  // Phase 2 is timed from the first draw that sees it; any other phase resets the clock, so a
  // return to it starts the rate afresh.
  if (phase == 2 && !programming_) {
    programming_ = true;
    programmingSince_ = now;
  }
  if (phase != 2) programming_ = false;
  if (programming_) {
    const double seconds = std::chrono::duration<double>(now - programmingSince_).count();
    if (seconds >= kRateAfterSeconds) {
      // The acknowledged share of the image, as the worker counts it.
      const uint64_t bytes = uint64_t{fileLength} *
                             static_cast<uint64_t>(progress) / 100;
      // The byte count uses 64 bits so that the image length times the percent cannot overflow.
      line += RateAndTimeLeft(bytes, seconds, progress);
    }
  }
  if (console_.personIsTerminal()) {
    std::lock_guard<std::mutex> holdActivity(activityLock_);
    console_.Status(line, activity_.empty() ? "" : "  | " + activity_);
    return;
  }
  // A change of phase at once; a tenth of the way at most once a second.
  // The last line: any change of percent at once.
  const int32_t percent = progress;
  // The key is the phase word with the tens of the percent: 42 % gives ".../4", so only reaching
  // 50 % or a new phase makes a new key.
  const std::string key = std::string(PhaseWord(phase)) + "/" + std::to_string(percent / 10);
  const bool newPercent = last && percent != lastPlainPercent_;
  if (key == lastPlainKey_ && !newPercent) return;
  // A new phase is printed at once, as is a changed percent on the last line; any other new key
  // waits until a second has passed since the previous line.
  const bool newPhase = lastPlainKey_.rfind(std::string(PhaseWord(phase)) + "/", 0) != 0;
  if (!newPhase && !newPercent && now - lastPlainAt_ < std::chrono::seconds(1)) return;
  lastPlainKey_ = key;
  lastPlainPercent_ = percent;
  lastPlainAt_ = now;
  console_.Status(line);
}

void ProgressDisplay::Run() {
  auto nextSecond = Clock::now() + std::chrono::seconds(1);
  while (running_) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Seconds are counted against a fixed schedule rather than by loop passes, so sleep overruns
    // do not make the count drift.
    if (timerRunning_ && Clock::now() >= nextSecond) {
      ++elapsedTime;
      nextSecond += std::chrono::seconds(1);
    }
    // running_ is checked again because Stop may have come during the sleep.
    if (!paused_ && running_) Draw(false);
  }
}
