// Lines redrawn in place on a terminal never wrap: each is cut to one column
// less than the terminal's width, counted in characters, never inside a UTF-8
// sequence; and the status line and the several ports' block draw them so.

#include "cli/text/terminal_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/output/console.h"
#include "cli/parallel/live_lines.h"
#include "tests/cli/console_capture.h"

namespace {

TEST(TerminalLine, CutsToOneColumnLessThanTheWidth) {
  const std::string e = "\xc3\xa9";            // é, 2 bytes
  const std::string euro = "\xe2\x82\xac";     // €, 3 bytes
  const std::string fire = "\xf0\x9f\x94\xa5";  // U+1F525, 4 bytes
  const std::string eighty(80, 'x');
  const struct {
    const char* what;
    std::string text;
    int columns;
    std::string shown;
  } cases[] = {
      {"short ASCII", "Status: Idle", 80, "Status: Idle"},
      {"exactly the room", std::string(79, 'x'), 80, std::string(79, 'x')},
      {"one over the room", eighty, 80, std::string(79, 'x')},
      {"the whole width", eighty + "yz", 80, std::string(79, 'x')},
      {"narrow", "/dev/ttyUSB0: Programming", 10, "/dev/ttyU"},
      {"a name in UTF-8, cut after a character", "caf" + e + e + "ab", 6, "caf" + e + e},
      {"never inside a sequence", "ab" + euro + fire + "cd", 5, "ab" + euro + fire},
      {"a 4-byte character at the edge", "abc" + fire + "d", 5, "abc" + fire},
      {"unknown width: 80", std::string(100, 'x'), 0, std::string(79, 'x')},
      {"width 1: no room", "abc", 1, ""},
      {"empty", "", 80, ""},
  };
  for (const auto& c : cases) {
    const std::string shown = CutToColumns(c.text, LineRoom(c.columns));
    EXPECT_EQ(shown, c.shown) << c.what;
    EXPECT_LE(DisplayColumns(shown), LineRoom(c.columns)) << c.what;
  }
}

TEST(TerminalLine, CountsAUtf8SequenceAsOneColumn) {
  EXPECT_EQ(DisplayColumns("abc"), 3u);
  EXPECT_EQ(DisplayColumns("caf\xc3\xa9"), 4u);
  EXPECT_EQ(DisplayColumns("\xe2\x82\xac\xf0\x9f\x94\xa5"), 2u);
  EXPECT_EQ(DisplayColumns(""), 0u);
}

// At 80 columns the status line alone is wider than the room: the activity
// still shows, after the head cut at a word.
TEST(TerminalLine, TailStaysWholeAndTheHeadEndsAtAWord) {
  const std::string status =
      "Status: Erasing      Progress:  42 %  Elapsed Time:  17 sec  # of Error/Total Error: 1/3";
  const std::string wait = "  | waiting 1 s for the PLC to restart";
  const struct {
    const char* what;
    std::string head, tail;
    size_t room;
    std::string shown;
  } cases[] = {
      {"both fit", "Status: Idle", wait, 79, "Status: Idle" + wait},
      {"no tail", status, "", 79,
       "Status: Erasing      Progress:  42 %  Elapsed Time:  17 sec  # of Error/Total"},
      {"the head cut inside a word", status, wait, 79, "Status: Erasing      Progress:  42 %" + wait},
      {"the head cut inside a number", status, "|t", 56,
       "Status: Erasing      Progress:  42 %  Elapsed Time:|t"},
      {"the head cut just after a word", "abc def", "|t", 5, "abc|t"},
      {"the head cut inside its first word", "abcdef", "|t", 5, "abc|t"},
      {"no room for any head", status, wait, 20, ("Status: Erasing     ")},
  };
  for (const auto& c : cases) {
    const std::string shown = FitHeadAndTail(c.head, c.tail, c.room);
    EXPECT_EQ(shown, c.shown) << c.what;
    EXPECT_LE(DisplayColumns(shown), c.room) << c.what;
  }
}

// The rows a terminal would show after each carriage return.
std::vector<std::string> Redraws(const std::string& shown) {
  std::vector<std::string> rows;
  size_t at = 0;
  while ((at = shown.find('\r', at)) != std::string::npos) {
    const size_t end = shown.find_first_of("\r\n", at + 1);
    rows.push_back(shown.substr(at + 1, end == std::string::npos ? end : end - at - 1));
    at = at + 1;
  }
  return rows;
}

// A file stands in for the terminal: its width is unknown, so 80 columns.
TEST(TerminalLine, StatusLineIsCutAndBlanksWhatTheLongerOneLeft) {
  clitest::ConsoleCapture out;
  {
    Console console(out.person, true, out.script, false, Verbosity::Normal);
    console.Status(std::string(120, 'a'));
    console.Status("short");
    console.Status("short");  // unchanged: nothing drawn
    console.Result("INFORMATION: done");
    console.Status("after the final message");
  }
  const std::string shown = out.Shown();
  const std::vector<std::string> rows = Redraws(shown);
  ASSERT_EQ(rows.size(), 2u) << shown;
  EXPECT_EQ(rows[0], std::string(79, 'a'));
  EXPECT_EQ(rows[1], "short" + std::string(74, ' '));
  EXPECT_EQ(shown.substr(shown.rfind('\r') + 80), "\nINFORMATION: done\n");
}

TEST(TerminalLine, SeveralPortsBlockIsCutAndRedrawnFromItsOwnHeight) {
  std::vector<PortRun> runs(2);
  runs[0].port = "/dev/serial/by-path/pci-0000:00:14.0-usb-0:3.1.4:1.0-port0";
  runs[1].port = "/home/station/r\xc3\xa9seau/plc-two-with-a-long-name";
  runs[1].phase = "Programming";
  runs[1].percent = 42;
  std::string written;
  int columns = 40;
  PortLinesDisplay display(
      runs, true, [&](const std::string& text) { written += text; }, [&] { return columns; });
  display.SetFooter("Press Enter to answer the prompt of " + runs[0].port);
  display.Update(true);
  columns = 0;  // unknown now: 80
  display.Update(true);
  const std::string second = written.substr(written.find("\x1b[3A"));
  written.resize(written.size() - second.size());
  for (const auto& [block, room] : {std::pair{written, 39u}, std::pair{second, 79u}}) {
    size_t rows = 0;
    for (size_t at = 0, end; (end = block.find('\n', at)) != std::string::npos; at = end + 1) {
      const std::string row = block.substr(at, end - at);
      const std::string text = row.substr(row.rfind("\x1b[K") + 3);
      EXPECT_LE(DisplayColumns(text), room) << text;
      EXPECT_EQ(DisplayColumns(text), room) << "long enough to be cut: " << text;
      ++rows;
    }
    EXPECT_EQ(rows, 3u) << "two ports and the footer, each one row";
  }
}

}  // namespace

// More ports than the window has rows: the block never grows past the window
// (it would scroll at each redraw); the port that waits for the person comes
// first, then those still running, and a line counts the rest.
TEST(TerminalLine, SeveralPortsBeyondTheWindowShowThoseStillRunning) {
  std::vector<PortRun> runs(10);
  for (size_t i = 0; i < runs.size(); ++i) {
    runs[i].port = "/dev/ttyUSB" + std::to_string(i);
    runs[i].phase = "Programming";
  }
  runs[0].status = 0;  // ended: updated
  runs[1].status = 7;  // ended: failed
  runs[9].prompt = "Please REPLUG the USB Cable, and then press OK to continue";
  std::string written;
  int rows = 6;
  PortLinesDisplay display(
      runs, true, [&](const std::string& text) { written += text; }, [] { return 80; },
      [&] { return rows; });
  display.SetFooter("Press Enter to answer the prompt of /dev/ttyUSB9");
  display.Update(true);
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = written.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string row = written.substr(at, end - at);
    lines.push_back(row.substr(row.rfind("\x1b[K") + 3));
  }
  ASSERT_EQ(lines.size(), 5u) << "one row of the window left free";
  EXPECT_EQ(lines[0].rfind("/dev/ttyUSB9: Please REPLUG", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("/dev/ttyUSB2: Programming", 0), 0u) << lines[1];
  EXPECT_EQ(lines[3], "10 ports: 8 running (5 not shown), 2 ended, 1 failed");
  EXPECT_EQ(lines[4], "Press Enter to answer the prompt of /dev/ttyUSB9");

  // A window tall enough again: every port, and the rows drawn before reused.
  rows = 40;
  written.clear();
  display.Update(true);
  EXPECT_EQ(written.rfind("\x1b[5A", 0), 0u);
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 11);
}
