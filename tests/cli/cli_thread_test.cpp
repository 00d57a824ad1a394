// The parts of plcburn that two threads share, in real time: a stop request
// from the signal thread ending the worker's wait on the link, and the
// display, the console and the transcript written from several threads (run
// under ThreadSanitizer by step 30).

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "catalogue/shared_state.h"
#include "cli/links/stoppable_link.h"
#include "cli/links/verbose_link.h"
#include "cli/os/stop_request.h"
#include "cli/output/console.h"
#include "cli/output/transcript.h"
#include "cli/run/json_events.h"
#include "cli/run/progress_display.h"
#include "cli/run/run_reports.h"
#include "link/os_links.h"
#include "tests/linux/pty_pair.h"

namespace {

using Clock = std::chrono::steady_clock;

long MillisSince(Clock::time_point start) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

TEST(StopRequest, ASignalEndsAWaitOnTheLinkWithinASliceAndNothingIsSentAfter) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  Link* os = OpenComLink(pty.path().c_str());
  ASSERT_NE(os, nullptr);
  StopRequest stop;
  std::atomic<int> told{0};
  stop.Install([&] { ++told; }, [] {}, 130);
  StoppableLink link(os, stop);
  link.SetTimeouts(CommandTimeouts(3000));

  std::thread signaller([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::kill(::getpid(), SIGINT);
  });
  uint8_t reply[19] = {};
  const auto start = Clock::now();
  EXPECT_EQ(link.Read(reply, sizeof reply), 0u);
  const long waited = MillisSince(start);
  signaller.join();
  EXPECT_GE(waited, 90);
  // The signal thread looks every 100 ms, the read every slice.
  EXPECT_LT(waited, 100 + 100 + static_cast<long>(StoppableLink::kSliceMs) + 100);
  EXPECT_TRUE(stop.requested());
  EXPECT_EQ(told.load(), 1);

  const uint8_t request[] = {'V', 'E', 'R', 'S', 'I', 'O', 'N'};
  EXPECT_EQ(link.Write(request, sizeof request), 0u);
  EXPECT_FALSE(pty.WaitForInputOnMaster(1, 100)) << "a request went out after the stop";
  stop.Uninstall();
  CloseLink(os);
}

// Answers every request with ACK at once.
class AckLink final : public Link {
 public:
  uint32_t Write(const uint8_t*, uint32_t count) override { return count; }
  uint32_t Read(uint8_t* buffer, uint32_t count) override {
    if (count > 0) buffer[0] = 0x06;
    return count > 0 ? 1 : 0;
  }
  void SetTimeouts(const LinkTimeouts&) override {}
  void ApplyLineSettings(LineSettings) override {}
  void Purge() override {}
  uint64_t NowMicros() const override { return 0; }
};

// The worker's reports (attempts, phases, progress) reach the display, the
// console, the transcript and the JSON events while the display thread draws
// and the signal thread tells; the worker draws the last status line.
TEST(SharedOutput, WorkerDisplayAndSignalThreadWriteTogether) {
  ResetSharedState();
  std::FILE* person = std::tmpfile();
  std::FILE* script = std::tmpfile();
  char transcriptPath[] = "/tmp/plcburn-transcript-XXXXXX";
  ::close(::mkstemp(transcriptPath));
  std::string error;
  Transcript* transcript = Transcript::Open(transcriptPath, "", error);
  ASSERT_NE(transcript, nullptr) << error;
  {
    Console console(person, false, script, false, Verbosity::Verbose);
    ProgressDisplay display(console, transcript);
    StopRequest stop;
    JsonEvents events(script, "p");
    CliRunListener listener(stop, display, console, transcript, &events);
    AckLink ack;
    VerboseLink link(&ack, console);
    display.Start();
    std::thread worker([&] {
      SetRunListener(&listener);
      EnterPhase(2);
      uint8_t block[261] = {0x02};
      uint8_t reply[1];
      for (int k = 1; k <= 300; ++k) {
        block[1] = static_cast<uint8_t>(k);
        link.Write(block, sizeof block);
        link.Read(reply, 1);
        if (k % 50 == 0) {
          listener.AttemptFailed({Command::Block, AttemptFailure::NoAnswer, 1, 6});
          listener.Answered(Command::Block);
        }
        transcript->Bytes("TX", block, 8);
        SetProgress(k / 3);
        std::this_thread::sleep_for(std::chrono::microseconds(500));
      }
      // As the core does before its final message: the last line, drawn here.
      display.StopElapsedTimer();
      SetRunListener(nullptr);
    });
    for (int i = 0; i < 20; ++i) {
      console.Tell("from the signal thread");
      transcript->Event("STOP", "requested");
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    worker.join();
    display.Stop();
    console.Result("INFORMATION: done");
  }
  transcript->Footer("done", 0);
  delete transcript;
  std::rewind(person);
  std::string shown;
  char chunk[4096];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, person)) > 0;) shown.append(chunk, n);
  EXPECT_NE(shown.find("Status: Programming"), std::string::npos);
  EXPECT_NE(shown.find("  -> 02 32 00"), std::string::npos);
  EXPECT_NE(shown.find("no answer to block, attempt 2 of 6"), std::string::npos);
  std::fclose(person);
  std::fclose(script);
  std::ifstream in(transcriptPath);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("EXIT 0"), std::string::npos);
  std::remove(transcriptPath);
  ResetSharedState();
}

}  // namespace
