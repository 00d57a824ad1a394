// Fault plans as data: the option text of plcsim, and plans drawn from a seed.
#include <gtest/gtest.h>

#include "sim/plc/fault_plan.h"

namespace {

TEST(ParseFault, ReadsEveryField) {
  // "attempt" is the first attempt hit and "count" is how many follow. Numbers may be decimal or
  // 0x hex, so b6=0x03 gives 3.
  const auto f = sim::ParseFault("kind=refusal,req=block,attempt=2,count=3,index=4,b5=2,b6=0x03");
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->kind, sim::FaultKind::Refusal);
  EXPECT_EQ(f->request, sim::Request::Block);
  EXPECT_EQ(f->attempt, 2u);
  EXPECT_EQ(f->attempts, 3u);
  EXPECT_EQ(f->index, 4u);
  EXPECT_EQ(f->byte5, 2);
  EXPECT_EQ(f->byte6, 3);
  EXPECT_EQ(sim::ParseFault("kind=wrongid,id=0x2001")->id, 0x2001);
  EXPECT_EQ(sim::ParseFault("kind=short,length=7")->length, 7u);
  EXPECT_EQ(sim::ParseFault("kind=late,req=final-eot,delay=4000")->delayMs, 4000u);
  EXPECT_EQ(sim::ParseFault("kind=pull,after=99")->afterBytes, 99u);
  // DescribeFault's text must parse back into a fault with the same description.
  const auto again = sim::ParseFault(sim::DescribeFault(*f));
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(sim::DescribeFault(*again), sim::DescribeFault(*f));
}

// A key that the kind (or the request) has no use for is a mistake in the
// plan: plcsim must not run a fault that is not the one asked for.
TEST(ParseFault, RefusesKeysThatDoNotApplyToTheKind) {
  // Each key is accepted only with the kind that uses it. That means delay only with late, b5/b6
  // with refusal, id with wrongid, length with short and after with pull. The pull kind takes no
  // attempt, and an index is refused for the final EOT and for UPDATE but accepted for a
  // bootloader ERASE.
  for (const char* text :
       {"kind=noreply,delay=4000", "kind=late,b5=1", "kind=refusal,id=1", "kind=late,length=3",
        "kind=garbage,after=10", "kind=pull,attempt=1", "kind=late,req=final-eot,index=3",
        "kind=noreply,req=boot-update,index=1"}) {
    EXPECT_FALSE(sim::ParseFault(text).has_value()) << text;
  }
  for (const char* text : {"kind=late,req=boot-update,delay=4000,attempt=1,count=2",
                           "kind=noreply,req=boot-erase,index=2", "kind=refusal,b5=1,b6=0"}) {
    EXPECT_TRUE(sim::ParseFault(text).has_value()) << text;
  }
}

TEST(ParseFault, RefusesWhatItDoesNotUnderstand) {
  // Refused: an empty text, a missing kind, an unknown kind, request or key, a non-numeric value,
  // a byte value above 255, and a key with no value.
  for (const char* text : {"", "req=block", "kind=nothing", "kind=noreply,req=nowhere",
                           "kind=noreply,attempt=x", "kind=noreply,b5=300", "kind=noreply,size=1",
                           "kind=noreply,attempt"}) {
    EXPECT_FALSE(sim::ParseFault(text).has_value()) << text;
  }
}

// attempt 1 with attempts 2 covers attempts 1 and 2 only, and the index must match too.
// Request::Any matches any request, but a PullCable fault is not matched by Hits even then.
TEST(FaultHits, ByRequestAttemptAndIndex) {
  sim::Fault f;
  f.request = sim::Request::Block;
  f.attempt = 1;
  f.attempts = 2;
  f.index = 5;
  EXPECT_FALSE(f.Hits(sim::Request::Block, 0, 5));
  EXPECT_TRUE(f.Hits(sim::Request::Block, 1, 5));
  EXPECT_TRUE(f.Hits(sim::Request::Block, 2, 5));
  EXPECT_FALSE(f.Hits(sim::Request::Block, 3, 5));
  EXPECT_FALSE(f.Hits(sim::Request::Block, 1, 4));
  EXPECT_FALSE(f.Hits(sim::Request::FinalEot, 1, 5));
  f.request = sim::Request::Any;
  EXPECT_TRUE(f.Hits(sim::Request::FinalEot, 1, 0));
  f.kind = sim::FaultKind::PullCable;
  EXPECT_FALSE(f.Hits(sim::Request::FinalEot, 1, 0));
}

TEST(RandomFaultPlan, SameSeedSamePlanAndWithinTheOptions) {
  sim::RandomFaultOptions options;
  options.maxFaults = 5;
  options.blocks = 3;
  options.allowPullCable = true;
  options.maxPullAfter = 100;
  bool sawPull = false;
  bool sawSeveral = false;
  // For 500 seeds, two plans from the same seed must describe alike. Every fault must stay inside
  // the options: a pull before 100 bytes, an attempt below maxAttempt, at least one attempt, and a
  // block index below 3.
  for (uint64_t seed = 0; seed < 500; ++seed) {
    const sim::FaultPlan a = sim::RandomFaultPlan(seed, options);
    const sim::FaultPlan b = sim::RandomFaultPlan(seed, options);
    ASSERT_EQ(a.faults.size(), b.faults.size());
    sawSeveral = sawSeveral || a.faults.size() > 1;
    for (size_t i = 0; i < a.faults.size(); ++i) {
      EXPECT_EQ(sim::DescribeFault(a.faults[i]), sim::DescribeFault(b.faults[i]));
      const sim::Fault& f = a.faults[i];
      if (f.kind == sim::FaultKind::PullCable) {
        sawPull = true;
        EXPECT_LT(f.afterBytes, 100u);
      } else {
        EXPECT_LT(f.attempt, options.maxAttempt);
        EXPECT_GE(f.attempts, 1u);
        if (f.request == sim::Request::Block) {
          EXPECT_LT(f.index, 3u);
        }
      }
    }
  }
  // The seeds must produce at least one pull and one plan with several faults, and maxFaults 0
  // must give an empty plan.
  EXPECT_TRUE(sawPull);
  EXPECT_TRUE(sawSeveral);
  sim::RandomFaultOptions none;
  none.maxFaults = 0;
  EXPECT_TRUE(sim::RandomFaultPlan(1, none).faults.empty());
}

}  // namespace
