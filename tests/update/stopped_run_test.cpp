// A run the person stops: the core asks its listener before every attempt and
// after every read, and once told to stop ends the run as interrupted, with no
// attempt counted, no PLC message and the usual clean-up.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "whole_update.h"

namespace {

// Asks for a stop once the run has reached a given point, and records every
// failed attempt reported after it.
class StoppingListener final : public RunListener {
 public:
  enum class When { FirstAttemptFailed, ProgressReached };
  StoppingListener(When when, int32_t percent = 0) : when_(when), percent_(percent) {}

  void AttemptFailed(const FailedAttempt&) override {
    if (stopped_) ++failedAfterStop;
    if (when_ == When::FirstAttemptFailed) stopped_ = true;
  }
  void ProgressChanged(int32_t progress) override {
    if (when_ == When::ProgressReached && flashStatus == 2 && progress >= percent_) stopped_ = true;
  }
  bool StopRequested() const override { return stopped_; }

  int failedAfterStop = 0;

 private:
  When when_;
  int32_t percent_;
  bool stopped_ = false;
};

struct StopCase {
  const char* name;
  StoppingListener::When when;
  std::vector<sim::Fault> faults;
  bool eraseBegun;
};

TEST(StoppedRun, EndsInterruptedWithNoAttemptCountedAndNoMessage) {
  const StopCase cases[] = {
      // The identifier query goes unanswered; the person stops while it is retried.
      {"stage 1, while a request is retried",
       StoppingListener::When::FirstAttemptFailed,
       {Always(sim::Request::IdQuery, sim::FaultKind::NoReply)},
       false},
      // Blocks going out, a third of the way through.
      {"programming", StoppingListener::When::ProgressReached, {}, true},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.name);
    sim::PlcConfig config;
    config.model = "RU7";
    config.faults.faults = c.faults;
    WholeUpdate update(config, PatternImage(5000));
    StoppingListener listener(c.when, 30);
    update.ui.listener = &listener;
    update.Run();
    EXPECT_TRUE(update.ui.Messages().empty()) << update.ui.FinalMessage().text;
    EXPECT_EQ(update.ui.interruptions, std::vector<bool>{c.eraseBegun});
    EXPECT_EQ(listener.failedAfterStop, 0);
    EXPECT_EQ(update.bench.plc.Counters().finalEots, 0u);
    // No request goes out once the stop is known: the query the person
    // stopped was sent once.
    if (!c.faults.empty()) {
      EXPECT_EQ(update.bench.plc.Attempts(sim::Request::IdQuery), 1u);
    }
    // The worker's own clean-up, as after any end.
    EXPECT_EQ(update.result, 0u);
    EXPECT_TRUE(update.ui.startEnabled);
    EXPECT_TRUE(update.bench.links.Balanced());
    EXPECT_EQ(flashStatus, 0);
    EXPECT_EQ(totalErrCounter, 0);
  }
}

}  // namespace
