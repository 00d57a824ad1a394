#include "cli/parallel/several_ports.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "cli/os/process_env.h"
#include "cli/os/program_name.h"
#include "cli/parallel/child_runs.h"
#include "cli/parallel/live_lines.h"
#include "cli/parallel/transcript_names.h"
#include "cli/text/json_text.h"
#include "cli/text/safe_text.h"

namespace {

using Clock = std::chrono::steady_clock;

// One child plcburn-cli: its process, the pipe that carries its --json
// lines (read by a thread of its own, since Windows cannot wait on several
// anonymous pipes at once), and the pipe that relays the person's Enter.
struct Child {
  PROCESS_INFORMATION process{};
  HANDLE answer = nullptr;
  std::thread reader;
  std::mutex lock;
  std::string received;  // lines not yet taken, under `lock`
  bool ended = false;    // its events ended, under `lock`
  Clock::time_point start;
  bool started = false;
  bool waited = false;
};

// Windows hands a program one command line; this quotes each argument so
// that the C runtime's parser gives it back whole.
std::string Quote(const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');
  return out + "\"";
}

void WriteText(std::FILE* out, const std::string& text) {
  std::fputs(text.c_str(), out);
  std::fflush(out);
}

HANDLE OpenNul(DWORD access) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileA("NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                     nullptr);
}

// The children in one job that ends with the parent's last handle to it: a
// parent that dies (killed, its console closed) takes its children with it
// instead of leaving them at their prompts.
HANDLE ChildrenJob() {
  const HANDLE job = CreateJobObjectA(nullptr, nullptr);
  if (job == nullptr) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  return job;
}

bool Spawn(const SeveralPorts& plan, const std::string& port, bool relayPrompts, HANDLE job,
           Child& child) {
  std::vector<std::string> args = {plan.program, "--port", port, "--json"};
  if (!plan.transcript.empty()) {
    args.push_back("--transcript");
    args.push_back(TranscriptForPort(plan.transcript, port));
  }
  args.insert(args.end(), plan.commonArgs.begin(), plan.commonArgs.end());
  std::string command;
  for (const std::string& arg : args) {
    if (!command.empty()) command.push_back(' ');
    command.append(Quote(arg));
  }

  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE eventsRead = nullptr, eventsWrite = nullptr;
  if (!CreatePipe(&eventsRead, &eventsWrite, &inherit, 0)) return false;
  SetHandleInformation(eventsRead, HANDLE_FLAG_INHERIT, 0);
  HANDLE input = nullptr;
  if (relayPrompts) {
    HANDLE answerWrite = nullptr;
    if (CreatePipe(&input, &answerWrite, &inherit, 0)) {
      SetHandleInformation(answerWrite, HANDLE_FLAG_INHERIT, 0);
      child.answer = answerWrite;
    }
  }
  if (input == nullptr) input = OpenNul(GENERIC_READ);
  HANDLE quiet = OpenNul(GENERIC_WRITE);

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = eventsWrite;
  startup.hStdError = quiet;
  child.start = Clock::now();
  // Suspended until it is in the job, so that not even its first step
  // outlives the parent.
  const BOOL created = CreateProcessA(plan.program.c_str(), command.data(), nullptr, nullptr, TRUE,
                                      CREATE_SUSPENDED, nullptr, nullptr, &startup, &child.process);
  const DWORD why = created ? 0 : GetLastError();
  if (created) {
    if (job != nullptr) AssignProcessToJobObject(job, child.process.hProcess);
    ResumeThread(child.process.hThread);
  }
  CloseHandle(eventsWrite);
  CloseHandle(input);
  CloseHandle(quiet);
  if (!created) {
    CloseHandle(eventsRead);
    if (child.answer != nullptr) CloseHandle(child.answer);
    child.answer = nullptr;
    SetLastError(why);  // for the port's row
    return false;
  }
  child.started = true;
  child.reader = std::thread([&child, eventsRead] {
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(eventsRead, buffer, sizeof buffer, &n, nullptr) && n > 0) {
      std::lock_guard<std::mutex> hold(child.lock);
      child.received.append(buffer, n);
    }
    CloseHandle(eventsRead);
    std::lock_guard<std::mutex> hold(child.lock);
    child.ended = true;
  });
  return true;
}

// Enter presses on the parent's standard input, counted by a thread that may
// block in its read for the rest of the run.
struct EnterCounter {
  std::mutex lock;
  int pressed = 0;

  void Start() {
    std::thread([this] {
      const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
      char line[256];
      DWORD n = 0;
      while (ReadFile(input, line, sizeof line, &n, nullptr) && n > 0) {
        for (DWORD i = 0; i < n; ++i) {
          if (line[i] != '\n') continue;
          std::lock_guard<std::mutex> hold(lock);
          ++pressed;
        }
      }
    }).detach();
  }
  bool Take() {
    std::lock_guard<std::mutex> hold(lock);
    if (pressed == 0) return false;
    --pressed;
    return true;
  }
};

// The person's Ctrl-C reaches every child in the console by itself; the
// parent stays to collect their ends.
BOOL WINAPI KeepRunning(DWORD event) {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? TRUE : FALSE;
}

// On a console that understands them, the live lines are redrawn in place.
bool StderrTakesRedraws() {
  if (!StreamIsTerminal(stderr)) return false;
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (!GetConsoleMode(error, &mode)) return false;
  return SetConsoleMode(error, mode | 0x0004 /* ENABLE_VIRTUAL_TERMINAL_PROCESSING */) != 0;
}

}  // namespace

int RunSeveralPorts(const SeveralPorts& plan) {
  SetConsoleCtrlHandler(KeepRunning, TRUE);
  const bool relayPrompts = !plan.yes && StreamIsTerminal(stdin);
  // The children read the relayed Enter from a pipe, not a console.
  if (relayPrompts) SetEnvironmentVariableA(kAnswerFromParent, "1");
  std::vector<PortRun> runs(plan.ports.size());
  std::vector<std::unique_ptr<Child>> children;
  const HANDLE job = ChildrenJob();  // kept open for the whole run, closed by the exit
  for (size_t i = 0; i < plan.ports.size(); ++i) {
    runs[i].port = PrintableName(plan.ports[i]);
    children.push_back(std::make_unique<Child>());
    if (!Spawn(plan, plan.ports[i], relayPrompts, job, *children[i])) {
      runs[i].status = 1;
      runs[i].finalText = std::string("could not start a ") + kProgramName +
                          " for this port: " + OsErrorText(LastOsError());
    }
  }
  EnterCounter enter;
  if (relayPrompts) enter.Start();
  PortLinesDisplay display(runs, StderrTakesRedraws(),
                           [](const std::string& text) { WriteText(stderr, text); });
  std::deque<size_t> waitingForEnter;
  display.Update(true);

  for (;;) {
    bool running = false;
    for (size_t i = 0; i < children.size(); ++i) {
      Child& child = *children[i];
      PortRun& run = runs[i];
      if (!child.started || child.waited) continue;
      std::string received;
      bool ended = false;
      {
        std::lock_guard<std::mutex> hold(child.lock);
        received.swap(child.received);
        ended = child.ended;
      }
      size_t begin = 0, end;
      while ((end = received.find('\n', begin)) != std::string::npos) {
        std::string line = received.substr(begin, end - begin);
        begin = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (const auto event = ParseFlatJson(line)) {
          if (plan.jsonOut) WriteText(stdout, line + "\n");
          const bool wasPrompting = !run.prompt.empty();
          run.Apply(*event);
          if (!wasPrompting && !run.prompt.empty() && child.answer != nullptr) {
            waitingForEnter.push_back(i);
          }
        }
      }
      if (begin < received.size()) {
        // Keep the unfinished line for the next round.
        std::lock_guard<std::mutex> hold(child.lock);
        child.received.insert(0, received.substr(begin));
      }
      if (!ended) {
        running = true;
        continue;
      }
      child.reader.join();
      WaitForSingleObject(child.process.hProcess, INFINITE);
      DWORD code = 1;
      GetExitCodeProcess(child.process.hProcess, &code);
      CloseHandle(child.process.hProcess);
      CloseHandle(child.process.hThread);
      if (child.answer != nullptr) CloseHandle(child.answer);
      child.answer = nullptr;
      child.waited = true;
      run.status = static_cast<int>(code);
      run.seconds = std::chrono::duration<double>(Clock::now() - child.start).count();
      run.prompt.clear();
    }
    if (!running) break;

    // Enter answers the prompt of the port that asked first.
    while (!waitingForEnter.empty() && (runs[waitingForEnter.front()].prompt.empty() ||
                                        children[waitingForEnter.front()]->answer == nullptr)) {
      waitingForEnter.pop_front();
    }
    if (!waitingForEnter.empty() && enter.Take()) {
      DWORD written = 0;
      WriteFile(children[waitingForEnter.front()]->answer, "\n", 1, &written, nullptr);
      waitingForEnter.pop_front();
    }
    display.SetFooter(waitingForEnter.empty() ? std::string()
                                              : "Press Enter to answer the prompt of " +
                                                    runs[waitingForEnter.front()].port);
    display.Update(false);
    Sleep(50);
  }
  display.Update(true);
  // The table is the run's result, for a script as a single run's final
  // message is; under --json standard output carries the events alone.
  // (Appended, not "\n" + table: g++ 12 at -O2 sees a false overlap in the latter.)
  std::string table(1, '\n');
  table += (plan.check ? InventoryTable(runs) : SummaryTable(runs));
  WriteText(plan.jsonOut ? stderr : stdout, table);
  return WorstStatus(runs);
}
