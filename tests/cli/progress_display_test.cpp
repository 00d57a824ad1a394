// The console's one-line status panel: each phase by its word, an unknown
// phase with none, as the window's panel paints it; and the last line before
// the final message shows what the core reported last.

#include "cli/run/progress_display.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "catalogue/shared_state.h"
#include "tests/cli/console_capture.h"

namespace {

TEST(ProgressDisplay, StatusLineNamesThePhaseOrLeavesItBlank) {
  struct Case {
    int32_t status;
    const char* line;
  };
  const Case cases[] = {
      {0,
       "Status: Idle         Progress:  42 %  Elapsed Time:  17 sec  # of Error/Total Error: 1/3"},
      {1,
       "Status: Erasing      Progress:  42 %  Elapsed Time:  17 sec  # of Error/Total Error: 1/3"},
      {2,
       "Status: Programming  Progress:  42 %  Elapsed Time:  17 sec  # of Error/Total Error: 1/3"},
      {3,
       "Status:              Progress:  42 %  Elapsed Time:  17 sec  # of Error/Total Error: 1/3"},
      {-1,
       "Status:              Progress:  42 %  Elapsed Time:  17 sec  # of Error/Total Error: 1/3"},
  };
  for (const Case& c : cases) {
    ResetSharedState();
    flashStatus = c.status;
    progress = 42;
    elapsedTime = 17;
    errCounter = 1;
    totalErrCounter = 3;
    EXPECT_EQ(ProgressDisplay::StatusLine(), c.line) << c.status;
  }
  ResetSharedState();
}

// The transfer ends between two samples: the sampler saw 83 %, the core then
// reported 100 %, stopped the timer and showed its final message at once.
TEST(ProgressDisplay, LastLineBeforeTheFinalMessageIsTheCoresLast) {
  for (const bool terminal : {true, false}) {
    ResetSharedState();
    clitest::ConsoleCapture out;
    {
      Console console(out.person, terminal, out.script, false, Verbosity::Normal);
      ProgressDisplay display(console);
      flashStatus = 2;
      progress = 83;
      display.Start();
      std::this_thread::sleep_for(std::chrono::milliseconds(350));
      progress = 100;
      display.StopElapsedTimer();
      console.Result("INFORMATION: Firmware update is SUCCESSFUL");
      display.Stop();
    }
    const std::string shown = out.Shown();
    // Without a terminal the final message goes to the script alone.
    const size_t final = shown.find("INFORMATION:");
    ASSERT_TRUE(!terminal || final != std::string::npos) << shown;
    const size_t line = shown.rfind("Status:", final);
    ASSERT_NE(line, std::string::npos) << shown;
    EXPECT_EQ(shown.substr(line, 36), "Status: Programming  Progress: 100 %")
        << (terminal ? "terminal: " : "no terminal: ") << shown.substr(line);
  }
  ResetSharedState();
}

// On a terminal of 80 columns (a file's width is unknown: 80) the status line
// alone does not fit; what is happening now still shows, whole.
TEST(ProgressDisplay, ActivityShowsWholeOnANarrowTerminal) {
  ResetSharedState();
  clitest::ConsoleCapture out;
  {
    Console console(out.person, true, out.script, false, Verbosity::Normal);
    ProgressDisplay display(console);
    flashStatus = 1;
    progress = 42;
    display.ShowActivity("no answer to VERSION, attempt 3 of 6");
    display.Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    display.Stop();
  }
  const std::string shown = out.Shown();
  const std::string line = shown.substr(shown.rfind('\r') + 1);
  EXPECT_EQ(line, "Status: Erasing      Progress:  42 %  | no answer to VERSION, attempt 3 of 6");
  ResetSharedState();
}

// A run that ends before anything was drawn (a refused image) shows no
// status line before its message.
TEST(ProgressDisplay, NoLastLineWhenNoneWasDrawn) {
  ResetSharedState();
  clitest::ConsoleCapture out;
  {
    Console console(out.person, true, out.script, false, Verbosity::Normal);
    ProgressDisplay display(console);
    display.Start();
    display.StopElapsedTimer();
    console.Result("ERROR: refused");
    display.Stop();
  }
  EXPECT_EQ(out.Shown(), "ERROR: refused\n");
}

}  // namespace
