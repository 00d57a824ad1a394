#pragma once
// What plcburn makes of the core's reports while a run goes on: the person's
// status line learns of each failed attempt ("no answer to VERSION, attempt 3
// of 6"), --json tells retries, phases and progress, --transcript records the
// attempts, --verbose lists them; and a stop request reaches the core here.

#include <atomic>
#include <string>

#include "cli/os/stop_request.h"
#include "cli/output/console.h"
#include "cli/output/transcript.h"
#include "link/run_listener.h"

class JsonEvents;

// What the reports show the person: the progress display.
class ActivityListener {
 public:
  virtual ~ActivityListener() = default;
  virtual void ShowActivity(const std::string& text) = 0;
  virtual void ClearActivity() = 0;
};

class CliRunListener final : public RunListener {
 public:
  // `transcript` and `events` may be null.
  CliRunListener(const StopRequest& stop, ActivityListener& activity, Console& console,
                 Transcript* transcript, JsonEvents* events)
      : stop_(stop),
        activity_(activity),
        console_(console),
        transcript_(transcript),
        events_(events) {}

  void AttemptFailed(const FailedAttempt& attempt) override;
  void Answered(Command command) override;
  void PhaseChanged(int32_t phase, int32_t percent) override;
  void ProgressChanged(int32_t percent) override;
  bool StopRequested() const override { return stop_.requested(); }
  void LinkLost(int osError, bool eraseBegun) override;
  bool EndsOnLostLink() const override { return true; }

  // The line plcburn adds to the final message once the link was lost, or
  // nothing: the cause and the state the PLC was left in.
  std::string LinkLostLine() const;

  // "no answer to VERSION, attempt 3 of 6"; "... VERSION, giving up" after the last.
  static std::string AttemptText(const FailedAttempt& attempt);

  // The bootloader's erase has been sent in this run, as the core reported
  // (for a second Ctrl-C, on the signal thread).
  bool EraseBegun() const { return eraseBegun_.load(); }

 private:
  const StopRequest& stop_;
  ActivityListener& activity_;
  Console& console_;
  Transcript* transcript_;
  JsonEvents* events_;
  // Written by the worker, read after it has ended.
  int lostError_ = 0;
  std::atomic<bool> eraseBegun_{false};
  bool lostAfterErase_ = false;
};
