// Ctrl-C on a Windows console as plcburn-cli takes it: the console control
// handler turns the first into a stop request that wakes every wait at once,
// the second ends the process with the interruption's status. Each case runs
// on a console of its own (GenerateConsoleCtrlEvent needs one).
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "cli/os/stop_request.h"
#include "cli/run/exit_status.h"

namespace {

using std::chrono::milliseconds;

void OwnConsole() {
  FreeConsole();
  ASSERT_TRUE(AllocConsole());
}

TEST(StopRequestWin32, FirstCtrlCIsARequestThatEndsAWaitAtOnce) {
  OwnConsole();
  std::atomic<int> first{0}, second{0};
  StopRequest stop;
  stop.Install([&] { ++first; }, [&] { ++second; }, static_cast<int>(ExitStatus::Interrupted));
  EXPECT_FALSE(stop.WaitFor(milliseconds(50)));
  ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(stop.WaitFor(milliseconds(5000)));
  EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(2000));
  EXPECT_TRUE(stop.requested());
  // The handler says so (onFirst) just after it has woken the wait.
  for (int i = 0; i < 100 && first.load() == 0; ++i) Sleep(10);
  EXPECT_EQ(first.load(), 1);
  EXPECT_EQ(second.load(), 0);
  stop.Uninstall();
  FreeConsole();
}

TEST(StopRequestWin32, ARequestFromWithinWakesTheWaitToo) {
  StopRequest stop;
  stop.Install(nullptr, nullptr, 1);
  const auto start = std::chrono::steady_clock::now();
  std::thread other([&] {
    Sleep(200);
    stop.Request();
  });
  EXPECT_TRUE(stop.WaitFor(milliseconds(5000)));
  EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(1500));
  other.join();
}

TEST(StopRequestWin32DeathTest, SecondCtrlCEndsTheProcessWithTheInterruptedStatus) {
  EXPECT_EXIT(
      {
        OwnConsole();
        StopRequest stop;
        stop.Install(nullptr, [] { std::fputs("second\n", stderr); },
                     static_cast<int>(ExitStatus::Interrupted));
        GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
        stop.WaitFor(milliseconds(5000));
        GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
        Sleep(5000);
        std::exit(0);
      },
      testing::ExitedWithCode(static_cast<int>(ExitStatus::Interrupted)), "second");
}

}  // namespace
