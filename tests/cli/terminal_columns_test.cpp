// The width of a real terminal, as the status line asks for it at each draw:
// a window made narrower between two draws cuts the next line, blanks
// included, so that it never wraps.

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cli/os/terminal_columns.h"
#include "cli/output/console.h"
#include "cli/text/terminal_line.h"

namespace {

class Terminal : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    ::fcntl(master_, F_SETFL, O_NONBLOCK);
    stream_ = ::fdopen(::dup(slave_), "w");
    ASSERT_NE(stream_, nullptr);
  }
  void TearDown() override {
    if (stream_ != nullptr) std::fclose(stream_);
    ::close(slave_);
    ::close(master_);
  }
  void Resize(unsigned short columns) {
    winsize size{};
    size.ws_row = 24;
    size.ws_col = columns;
    ASSERT_EQ(::ioctl(master_, TIOCSWINSZ, &size), 0);
  }
  std::string Shown() {
    std::string text;
    char chunk[1024];
    for (ssize_t n; (n = ::read(master_, chunk, sizeof chunk)) > 0;) {
      text.append(chunk, static_cast<size_t>(n));
    }
    return text;
  }

  int master_ = -1;
  int slave_ = -1;
  std::FILE* stream_ = nullptr;
};

TEST_F(Terminal, ColumnsAreTheTerminalsOwnOrUnknown) {
  Resize(132);
  EXPECT_EQ(TerminalColumns(stream_), 132);
  Resize(0);  // a terminal that reports no size
  EXPECT_EQ(TerminalColumns(stream_), 0);
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(TerminalColumns(file), 0);
  std::fclose(file);
}

TEST_F(Terminal, StatusLineFollowsAResize) {
  std::FILE* script = std::tmpfile();
  ASSERT_NE(script, nullptr);
  Console console(stream_, true, script, false, Verbosity::Normal);
  Resize(60);
  console.Status(std::string(100, 'a'));
  EXPECT_EQ(Shown(), "\r" + std::string(59, 'a'));
  Resize(30);
  console.Status("short");
  EXPECT_EQ(Shown(), "\rshort" + std::string(24, ' '));
  std::fclose(script);
}

}  // namespace
