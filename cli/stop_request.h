#pragma once
// Ctrl-C, SIGTERM and SIGHUP as a request to stop the run: the first sets a
// flag that the link, the prompt and the waits look at, so the worker reaches
// its end on its own within a second; a second one ends the process at once.
// The signals are taken by a thread of their own (sigtimedwait), so nothing
// runs in a signal handler.

#include <atomic>
#include <functional>
#include <thread>

class StopRequest {
 public:
  StopRequest() = default;
  ~StopRequest() { Uninstall(); }
  StopRequest(const StopRequest&) = delete;
  StopRequest& operator=(const StopRequest&) = delete;

  // Call before any other thread starts: the threads started later inherit
  // the blocked signals. `onFirst` runs once on the first signal, `onSecond`
  // on the second; after it the process ends with `forcedStatus`.
  void Install(std::function<void()> onFirst, std::function<void()> onSecond, int forcedStatus);
  void Uninstall();

  // Also how a test or another part stops the run.
  void Request();
  bool requested() const { return requested_.load(std::memory_order_acquire); }
  // Readable once a stop was requested; for poll() beside another descriptor.
  int wakeFd() const { return wakePipe_[0]; }

 private:
  void Run();

  std::atomic<bool> requested_{false};
  std::atomic<bool> quit_{false};
  int wakePipe_[2] = {-1, -1};
  int forcedStatus_ = 1;
  std::function<void()> onFirst_;
  std::function<void()> onSecond_;
  std::thread thread_;
};
