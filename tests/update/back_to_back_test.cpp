// Two runs in one process, the second started as the operator would after the
// first one's message: the program-wide state is not reset in between, only
// what the first run's own clean-up put back. The second run meets a fresh PLC
// and must write exactly the image, from its first byte.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "catalogue/model_traits.h"
#include "whole_update.h"

namespace {

struct FirstRun {
  const char* name;
  const char* model;
  std::function<void(sim::PlcConfig&)> setUp;
  const char* message;
};

sim::Fault BlockUnanswered(uint32_t index) {
  sim::Fault fault = Always(sim::Request::Block, sim::FaultKind::NoReply);
  fault.index = index;
  fault.attempts = 6;
  return fault;
}

TEST(BackToBack, TheSecondRunWritesTheWholeImageAfterTheFirst) {
  const FirstRun firsts[] = {
      {"success, then success", "RU7", [](sim::PlcConfig&) {}, "Firmware update is SUCCESSFUL"},
      {"success over USB, then success", "KQ200", [](sim::PlcConfig&) {},
       "Firmware update is SUCCESSFUL!, please REPLUG the USB cable"},
      {"transfer failed half-way, then success", "RU7",
       [](sim::PlcConfig& c) { c.faults.faults.push_back(BlockUnanswered(20)); },
       "Firmware update is FAILED"},
      {"flash write error, then success", "PM7-D-V2",
       [](sim::PlcConfig& c) {
         c.d1386 = 0x4138;
         sim::Fault fault = Always(sim::Request::Block, sim::FaultKind::FlashWriteError);
         fault.index = 7;
         c.faults.faults.push_back(fault);
       },
       "Flash write error, maybe due to flash write protection. RE-POWER PLC and update FW again"},
      {"erase unanswered, then success", "KQ200",
       [](sim::PlcConfig& c) {
         c.start = sim::StartState::Bootloader;
         c.faults.faults.push_back(Always(sim::Request::BootErase, sim::FaultKind::NoReply));
       },
       "PLC DOES NOT respond to the erasing signal"},
  };
  for (const FirstRun& first : firsts) {
    SCOPED_TRACE(first.name);
    const std::vector<uint8_t> bytes = PatternImage(IsSectorModel(first.model) ? 40960 : 6000);

    sim::PlcConfig config;
    config.model = first.model;
    if (std::string(first.model) == "PM7-D-V2") config.d1386 = 0x4138;
    sim::PlcConfig faulty = config;
    first.setUp(faulty);
    WholeUpdate one(faulty, bytes);
    one.Run();
    ASSERT_TRUE(one.EndedCleanly());
    ASSERT_EQ(one.ui.FinalMessage().text, first.message);

    // Start Burn again: the model and the port stay selected as they were.
    WholeUpdate two(config, bytes);
    elapsedTime = 3;
    ParamStruct param{&two.ui, &two.bench.links, &two.image};
    two.result = StartBurn(&param);
    ASSERT_TRUE(two.EndedCleanly());
    EXPECT_EQ(two.ui.FinalMessage().text.rfind("Firmware update is SUCCESSFUL", 0), 0u);
    EXPECT_TRUE(two.bench.plc.HoldsImage(bytes.data(), bytes.size()));
    EXPECT_EQ(two.bench.plc.Counters().blocksRejected, 0u);
    EXPECT_EQ(two.bench.plc.Counters().faultsApplied, 0u);
  }
}

}  // namespace
