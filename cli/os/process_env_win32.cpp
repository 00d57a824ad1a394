/*
 * Supplies the Windows forms of the same process helpers, telling a console from other handles by
 * its console mode and wording errors through GetLastError and FormatMessage.
 */
#include "cli/os/process_env.h"

#include <windows.h>

#include <ctime>

bool StreamIsTerminal(std::FILE* stream) {
  // _isatty() also says yes for NUL; only a console has a console mode.
  const HANDLE handle = GetStdHandle(stream == stdin    ? STD_INPUT_HANDLE
                                     : stream == stdout ? STD_OUTPUT_HANDLE
                                                        : STD_ERROR_HANDLE);
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

// Windows has no SIGPIPE: a write to a closed pipe fails by itself.
void IgnoreBrokenPipes() {}

std::string SelfPath() {
  char self[MAX_PATH * 2] = {};
  const DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
  // A result equal to the buffer's size means the path was cut short, so the fallback name is used
  // then too.
  return n > 0 && n < sizeof self ? std::string(self, n) : "plcburn-cli.exe";
}

std::string LocalTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_s(&local, &now);
  char text[64];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %z", &local);
  return text;
}

int LastOsError() { return static_cast<int>(GetLastError()); }

std::string OsErrorText(int error) {
  char text[512] = {};
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                 static_cast<DWORD>(error), 0, text, sizeof text, nullptr);
  std::string words(text, n);
  // The system text ends with a period and a line break; they are stripped so that the number can
  // follow in parentheses.
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == '.' ||
                            words.back() == ' ')) {
    words.pop_back();
  }
  // When the system has no text for the code, only the number is given.
  return words.empty() ? "Windows error " + std::to_string(error)
                       : words + " (Windows error " + std::to_string(error) + ")";
}

bool StdinAnswersPrompts() {
  char value[4] = {};
  // Only the variable's presence with a non-empty value matters: a longer value still yields a
  // positive count, and the buffer's content is never read.
  return StreamIsTerminal(stdin) ||
         GetEnvironmentVariableA(kAnswerFromParent, value, sizeof value) > 0;
}
