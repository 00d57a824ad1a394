#include "cli/os/enter_key.h"

#include <windows.h>

#include <chrono>
#include <vector>

namespace {

constexpr std::chrono::milliseconds kLook{100};

// True once an Enter key press waits in the console's input.
bool EnterPending(HANDLE input) {
  DWORD count = 0;
  if (!GetNumberOfConsoleInputEvents(input, &count) || count == 0) return false;
  std::vector<INPUT_RECORD> records(count);
  DWORD got = 0;
  if (!PeekConsoleInputA(input, records.data(), count, &got)) return false;
  for (DWORD i = 0; i < got; ++i) {
    const INPUT_RECORD& r = records[i];
    if (r.EventType == KEY_EVENT && r.Event.KeyEvent.bKeyDown &&
        r.Event.KeyEvent.wVirtualKeyCode == VK_RETURN) {
      return true;
    }
  }
  return false;
}

// The console, in its line mode: the line is read only once its Enter is
// there, so that the console echoes it and a stop can end the wait before.
bool WaitOnConsole(HANDLE input, const StopRequest& stop) {
  while (!stop.WaitFor(kLook)) {
    if (!EnterPending(input)) continue;
    char line[256];
    DWORD n = 0;
    // A failed read (the console went away) answers: nobody can press Enter.
    if (!ReadFile(input, line, sizeof line, &n, nullptr) || n == 0) return true;
    for (DWORD i = 0; i < n; ++i) {
      if (line[i] == '\n' || line[i] == '\r') return true;
    }
  }
  return false;
}

// A pipe (a parent plcburn relays the person's Enter) or a file.
bool WaitOnStream(HANDLE input, const StopRequest& stop) {
  const bool pipe = GetFileType(input) == FILE_TYPE_PIPE;
  while (!stop.requested()) {
    if (pipe) {
      DWORD available = 0;
      if (!PeekNamedPipe(input, nullptr, 0, nullptr, &available, nullptr)) return true;
      if (available == 0) {
        stop.WaitFor(kLook);
        continue;
      }
    }
    char c = 0;
    DWORD n = 0;
    if (!ReadFile(input, &c, 1, &n, nullptr) || n == 0 || c == '\n') return true;
  }
  return false;
}

}  // namespace

bool WaitForEnter(int, const StopRequest& stop) {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (input == nullptr || input == INVALID_HANDLE_VALUE) return true;
  DWORD mode = 0;
  if (GetConsoleMode(input, &mode)) return WaitOnConsole(input, stop);
  return WaitOnStream(input, stop);
}
