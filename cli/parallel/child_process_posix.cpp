#include "cli/parallel/child_process_posix.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>

pid_t StartPortChild(const char* program, const std::vector<char*>& argv, int terminal,
                     int events) {
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid != 0) return pid;

  // A session of its own: the operator's Ctrl-C reaches the parent, which
  // passes it on, and the terminal above becomes the child's own.
  ::setsid();
  // The parent's death is a hang-up, kept across exec. A parent that died
  // before this line is seen by getppid: nothing has started yet.
  ::prctl(PR_SET_PDEATHSIG, SIGHUP);
  if (::getppid() != parent) ::_exit(128 + SIGHUP);
  const int input = terminal >= 0 ? terminal : ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (terminal >= 0) ::ioctl(terminal, TIOCSCTTY, 0);
  const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ::dup2(input, STDIN_FILENO);
  ::dup2(events, STDOUT_FILENO);
  ::dup2(quiet, STDERR_FILENO);
  ::signal(SIGPIPE, SIG_DFL);
  ::execv(program, argv.data());
  ::_exit(127);
}
