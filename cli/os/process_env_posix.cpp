/*
 * Supplies the POSIX forms of the process helpers: terminal checks through isatty, ignoring
 * SIGPIPE, the program's path from /proc/self/exe, the local time, and errno with its strerror
 * text.
 */
#include "cli/os/process_env.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

bool StreamIsTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) != 0; }

void IgnoreBrokenPipes() { std::signal(SIGPIPE, SIG_IGN); }

std::string SelfPath() {
  char self[4096] = {};
  // readlink does not end its result with a null byte, so the string is built from the returned
  // length; on failure the bare name "plcburn" is returned.
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  return n > 0 ? std::string(self, static_cast<size_t>(n)) : "plcburn";
}

std::string LocalTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char text[64];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %z", &local);
  return text;
}

int LastOsError() { return errno; }

std::string OsErrorText(int error) { return std::strerror(error); }

// The parent gives each child a terminal of its own.
bool StdinAnswersPrompts() { return StreamIsTerminal(stdin); }
