/*
 * Reads the stream's terminal size with TIOCGWINSZ; each function returns 0 when the stream is no
 * terminal or the query fails.
 */
#include <sys/ioctl.h>
#include <unistd.h>

#include "cli/terminal_line.h"

int TerminalColumns(std::FILE* stream) {
  winsize size{};
  if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

int TerminalRows(std::FILE* stream) {
  winsize size{};
  if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_row;
}
