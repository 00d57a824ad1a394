// The console's one-line status panel: each phase by its word, an unknown
// phase with none, as the window's panel paints it.

#include "cli/progress_display.h"

#include <gtest/gtest.h>

#include <string>

#include "catalogue/shared_state.h"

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

}  // namespace
