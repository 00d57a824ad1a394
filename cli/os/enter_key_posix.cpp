/*
 * Waits for Enter by polling standard input, and the stop request's wake descriptor when it has
 * one, in 200 ms steps; a newline, end of input or a failure answers.
 */
#include "cli/os/enter_key.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

bool WaitForEnter(int stdinFd, const StopRequest& stop) {
  while (!stop.requested()) {
    pollfd fds[2] = {{stdinFd, POLLIN, 0}, {stop.wakeFd(), POLLIN, 0}};
    const int ready = ::poll(fds, stop.wakeFd() >= 0 ? 2 : 1, 200);
    if (ready < 0 && errno != EINTR) return true;
    if (ready <= 0 || (fds[0].revents == 0)) continue;
    char c = 0;
    const ssize_t n = ::read(stdinFd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || c == '\n') return true;
  }
  return false;
}
