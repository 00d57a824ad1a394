#include "cli/parallel/several_ports.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>

#include "cli/os/process_env.h"
#include "cli/os/program_name.h"
#include "cli/parallel/child_process_posix.h"
#include "cli/parallel/child_runs.h"
#include "cli/parallel/live_lines.h"
#include "cli/parallel/transcript_names.h"
#include "cli/text/json_text.h"
#include "cli/text/safe_text.h"

namespace {

using Clock = std::chrono::steady_clock;

volatile sig_atomic_t pendingSignal = 0;

void RememberSignal(int number) { pendingSignal = number; }

struct Child {
  pid_t pid = -1;
  int events = -1;  // the child's stdout: its --json lines
  int answer = -1;  // the master of the child's terminal, for Enter; -1 without one
  std::string partial;
  Clock::time_point start;
  int startError = 0;  // why no process was made for this port
};

void WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nobody listening: the updates go on regardless
    done += static_cast<size_t>(n);
  }
}

Child Spawn(const SeveralPorts& plan, const std::string& port, bool relayPrompts) {
  std::vector<std::string> args = {plan.program, "--port", port, "--json"};
  if (!plan.transcript.empty()) {
    args.push_back("--transcript");
    args.push_back(TranscriptForPort(plan.transcript, port));
  }
  args.insert(args.end(), plan.commonArgs.begin(), plan.commonArgs.end());
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  Child child;
  int events[2];
  if (::pipe2(events, O_CLOEXEC) != 0) {
    child.startError = errno;
    return child;
  }
  int master = -1;
  int slave = -1;
  // A terminal of its own on the child's stdin makes its prompts wait for the
  // Enter that the parent relays; without one they are taken as answered.
  // Close-on-exec, so that no sibling holds this child's terminal open.
  if (relayPrompts && (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0 ||
                       ::fcntl(master, F_SETFD, FD_CLOEXEC) != 0 ||
                       ::fcntl(slave, F_SETFD, FD_CLOEXEC) != 0)) {
    if (master >= 0) ::close(master);
    if (slave >= 0) ::close(slave);
    master = slave = -1;
  }
  child.start = Clock::now();
  child.pid = StartPortChild(plan.program.c_str(), argv, slave, events[1]);
  child.startError = errno;
  ::close(events[1]);
  if (slave >= 0) ::close(slave);
  if (child.pid < 0) {
    // No process: nothing to read or wait for on this port.
    ::close(events[0]);
    if (master >= 0) ::close(master);
    return child;
  }
  child.events = events[0];
  child.answer = master;
  return child;
}

int StatusOf(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return 1;
}

}  // namespace

int RunSeveralPorts(const SeveralPorts& plan) {
  ::signal(SIGPIPE, SIG_IGN);
  struct sigaction forward {};
  forward.sa_handler = RememberSignal;
  for (int number : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(number, &forward, nullptr);

  const bool relayPrompts = !plan.yes && ::isatty(STDIN_FILENO) != 0;
  std::vector<PortRun> runs(plan.ports.size());
  std::vector<Child> children(plan.ports.size());
  for (size_t i = 0; i < plan.ports.size(); ++i) {
    runs[i].port = PrintableName(plan.ports[i]);
    children[i] = Spawn(plan, plan.ports[i], relayPrompts);
    if (children[i].pid < 0) {
      runs[i].status = 1;
      runs[i].finalText = std::string("could not start a ") + kProgramName + " for this port: " + OsErrorText(children[i].startError);
    }
  }
  PortLinesDisplay display(runs, ::isatty(STDERR_FILENO) != 0,
                           [](const std::string& text) { WriteAll(STDERR_FILENO, text); });
  std::deque<size_t> waitingForEnter;
  display.Update(true);

  for (;;) {
    if (pendingSignal != 0) {
      for (const Child& child : children) {
        if (child.pid > 0) ::kill(child.pid, pendingSignal);
      }
      pendingSignal = 0;
    }
    std::vector<pollfd> fds;
    std::vector<size_t> owners;
    for (size_t i = 0; i < children.size(); ++i) {
      if (children[i].events < 0) continue;
      fds.push_back({children[i].events, POLLIN, 0});
      owners.push_back(i);
    }
    if (fds.empty()) break;
    if (!waitingForEnter.empty()) fds.push_back({STDIN_FILENO, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), 100) < 0 && errno != EINTR) break;

    for (size_t f = 0; f < owners.size(); ++f) {
      if ((fds[f].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      Child& child = children[owners[f]];
      PortRun& run = runs[owners[f]];
      char buffer[4096];
      const ssize_t n = ::read(child.events, buffer, sizeof buffer);
      if (n > 0) {
        child.partial.append(buffer, static_cast<size_t>(n));
        size_t end;
        while ((end = child.partial.find('\n')) != std::string::npos) {
          const std::string line = child.partial.substr(0, end);
          child.partial.erase(0, end + 1);
          if (const auto event = ParseFlatJson(line)) {
            if (plan.jsonOut) WriteAll(STDOUT_FILENO, line + "\n");
            const bool wasPrompting = !run.prompt.empty();
            run.Apply(*event);
            if (!wasPrompting && !run.prompt.empty() && child.answer >= 0) {
              waitingForEnter.push_back(owners[f]);
            }
          }
        }
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      // End of its events: the child has ended, or is about to.
      ::close(child.events);
      child.events = -1;
      int waitStatus = 0;
      while (::waitpid(child.pid, &waitStatus, 0) < 0 && errno == EINTR) {
      }
      run.status = StatusOf(waitStatus);
      run.seconds = std::chrono::duration<double>(Clock::now() - child.start).count();
      run.prompt.clear();
      if (child.answer >= 0) ::close(child.answer);
      child.answer = -1;
      child.pid = -1;
    }

    // Enter answers the prompt of the port that asked first.
    while (!waitingForEnter.empty() && (runs[waitingForEnter.front()].prompt.empty() ||
                                        children[waitingForEnter.front()].answer < 0)) {
      waitingForEnter.pop_front();
    }
    if (!waitingForEnter.empty() && fds.size() > owners.size() &&
        (fds.back().revents & POLLIN) != 0) {
      char line[256];
      const ssize_t n = ::read(STDIN_FILENO, line, sizeof line);
      if (n > 0 && std::memchr(line, '\n', static_cast<size_t>(n)) != nullptr) {
        WriteAll(children[waitingForEnter.front()].answer, "\n");
        waitingForEnter.pop_front();
      }
    }
    display.SetFooter(waitingForEnter.empty() ? std::string()
                                              : "Press Enter to answer the prompt of " +
                                                    runs[waitingForEnter.front()].port);
    display.Update(false);
  }
  display.Update(true);
  // The table is the run's result, for a script as a single run's final
  // message is; under --json standard output carries the events alone.
  // (Appended, not "\n" + table: g++ 12 at -O2 sees a false overlap in the latter.)
  std::string table(1, '\n');
  table += (plan.check ? InventoryTable(runs) : SummaryTable(runs));
  WriteAll(plan.jsonOut ? STDERR_FILENO : STDOUT_FILENO, table);
  return WorstStatus(runs);
}
