/*
 * Carries out stop requests on Linux. Install blocks SIGINT, SIGTERM and SIGHUP and starts Run,
 * which takes them with sigtimedwait on its own thread. Request sets the flag once and writes a
 * byte to a nonblocking pipe, so WaitFor and any poll() on wakeFd wake at once. Uninstall stops
 * the thread within one tick and closes the pipe.
 */
#include "cli/os/stop_request.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "cli/os/program_name.h"

namespace {

sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

}  // namespace

void StopRequest::Install(std::function<void()> onFirst, std::function<void()> onSecond,
                          int forcedStatus) {
  onFirst_ = std::move(onFirst);
  onSecond_ = std::move(onSecond);
  forcedStatus_ = forcedStatus;
  // When pipe2 fails both ends stay -1: Request then writes nothing, and WaitFor sleeps out the
  // time left before it sees the flag.
  if (::pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0) wakePipe_[0] = wakePipe_[1] = -1;
  const sigset_t set = StopSignals();
  ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
  thread_ = std::thread([this] { Run(); });
}

void StopRequest::Uninstall() {
  // Nothing to do without a running thread, so a second call, or the destructor's call after
  // Uninstall, is harmless.
  if (!thread_.joinable()) return;
  // Run looks at quit_ at least every 100 ms tick, so the join waits about that long at most.
  quit_ = true;
  thread_.join();
  for (int& fd : wakePipe_) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

void StopRequest::Request() {
  // Only the first request writes, so the pipe holds at most one byte. Nothing reads it, so the
  // read end stays readable from then on.
  if (requested_.exchange(true, std::memory_order_acq_rel)) return;
  if (wakePipe_[1] >= 0) {
    const char one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakePipe_[1], &one, 1);
  }
}

bool StopRequest::WaitFor(std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!requested()) {
    // Rounded up, so 0.3 ms left becomes 1 ms rather than 0, which would turn the loop into a busy
    // spin.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) return false;
    pollfd wake{wakePipe_[0], POLLIN, 0};
    ::poll(&wake, wakePipe_[0] >= 0 ? 1 : 0, static_cast<int>(left));
  }
  return true;
}

const char* StopRequest::StopWays() { return "Ctrl-C, SIGTERM or SIGHUP"; }

std::string StopRequest::HelpParagraph() {
  return std::string(StopWays()) +
         " stop the run at the next exchange: the link is\n"
         "closed, the port's settings restored, and " +
         kProgramName +
         " says what state the PLC was\n"
         "left in and what to do. A second Ctrl-C ends at once.\n";
}

void StopRequest::Run() {
  const sigset_t set = StopSignals();
  // 100 ms is the longest Run waits before it looks at quit_ again.
  const timespec tick{0, 100 * 1000 * 1000};
  while (!quit_) {
    const int signal = ::sigtimedwait(&set, nullptr, &tick);
    if (signal < 0) continue;  // the tick (EAGAIN) or EINTR
    // A Request made elsewhere (a test, the worker) counts as the first, so the next signal takes
    // the second path, which ends with _exit and runs no destructors.
    if (!requested()) {
      Request();
      if (onFirst_) onFirst_();
      continue;
    }
    if (onSecond_) onSecond_();
    ::_exit(forcedStatus_);
  }
}
