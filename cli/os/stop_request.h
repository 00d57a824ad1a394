#pragma once
// What stops a run (Ctrl-C, and SIGTERM or SIGHUP on Linux; Ctrl-Break or the
// console window's closing on Windows) as a request: the first sets a flag
// that the link, the prompt and the waits look at, so the worker reaches its
// end on its own within a second; a second one ends the process at once.
// Linux takes the signals on a thread of their own (sigtimedwait), so nothing
// runs in a signal handler; Windows calls its console control handler on a
// thread of its own anyway (stop_request_posix.cpp, stop_request_win32.cpp).

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

class StopRequest {
 public:
  StopRequest() = default;
  ~StopRequest() { Uninstall(); }
  StopRequest(const StopRequest&) = delete;
  StopRequest& operator=(const StopRequest&) = delete;

  // Call before any other thread starts: on Linux the threads started later
  // inherit the blocked signals. `onFirst` runs once on the first request from
  // outside, `onSecond` on the second; after it the process ends with
  // `forcedStatus`.
  void Install(std::function<void()> onFirst, std::function<void()> onSecond, int forcedStatus);
  void Uninstall();

  // Also how a test or another part stops the run.
  void Request();
  bool requested() const { return requested_.load(std::memory_order_acquire); }
  // Returns at once when a stop is requested, else after `timeout`; true when stopped.
  bool WaitFor(std::chrono::milliseconds timeout) const;

#ifndef _WIN32
  // Readable once a stop was requested; for poll() beside another descriptor.
  int wakeFd() const { return wakePipe_[0]; }
#endif

  // The help text's paragraph on stopping a run, and the ways to stop one
  // ("Ctrl-C, SIGTERM or SIGHUP"), as this system has them.
  static std::string HelpParagraph();
  static const char* StopWays();

 private:
  std::atomic<bool> requested_{false};
  int forcedStatus_ = 1;
  std::function<void()> onFirst_;
  std::function<void()> onSecond_;
#ifdef _WIN32
  static int __stdcall OnConsoleControl(unsigned long event);
  void* wakeEvent_ = nullptr;  // signalled once a stop is requested
  bool installed_ = false;
#else
  void Run();
  std::atomic<bool> quit_{false};
  int wakePipe_[2] = {-1, -1};
  std::thread thread_;
#endif
};
