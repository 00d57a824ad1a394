// Whom a reply answers, on the virtual clock: a PLC whose every reply to one
// command comes a constant delay after the request, for delays below, at and
// past the 3000 ms read constant up to twice it, alone and beside a lost,
// refused or garbled reply elsewhere. The simulated bootloader acknowledges
// the final EOT whatever blocks it holds, so a reply taken for the wrong
// request shows as a success with the wrong image, or as a refused final EOT
// taken for accepted.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/model_traits.h"
#include "whole_update.h"

namespace {

using sim::FaultKind;
using sim::Request;

constexpr uint32_t kImageLength = 5000;  // RU7: 40 blocks of 128

struct Command {
  const char* name;
  Request request;
  const char* model;
  // A command with a single attempt cannot wait for a reply past its read:
  // the stage's message when the delay is the read constant or more.
  const char* whenPastTheRead = nullptr;
};

// Every exchange of both stages, on a model that makes it.
const Command kCommands[] = {
    {"handshake", Request::Handshake, "RU7"},
    {"id", Request::IdQuery, "RU7"},
    {"d1386", Request::ReadD1386, "PM7-D-V4"},
    {"version", Request::VersionQuery, "KQ200-AIO"},
    {"restart_request", Request::EraseRequest, "RU7"},
    {"boot_handshake", Request::BootHandshake, "RU7"},
    {"boot_id", Request::BootId, "RU7"},
    {"boot_version", Request::BootVersion, "KQ200"},
    {"erase", Request::BootErase, "RU7"},
    {"sector_erase", Request::BootErase, "KQ200", msg::kNoEraseReply},
    {"erase_eot", Request::BootEraseEot, "RU7"},
    {"update", Request::BootUpdate, "RU7"},
    {"block", Request::Block, "RU7"},
    {"final_eot", Request::FinalEot, "RU7"},
};

constexpr uint32_t kDelaysMs[] = {1000, 2999, 3000, 3001, 3600, 4500, 5999, 6000};

struct Second {
  const char* name;
  std::vector<sim::Fault> faults;
};

const Second kSeconds[] = {
    {"alone", {}},
    {"block_lost", {Hit(Request::Block, FaultKind::NoReply, 1, 7)}},
    {"block_garbled", {Hit(Request::Block, FaultKind::Garbage, 1, 9)}},
    {"final_eot_refused", {Hit(Request::FinalEot, FaultKind::Refusal, 1)}},
    {"erase_eot_lost", {Hit(Request::BootEraseEot, FaultKind::NoReply, 1)}},
};

// Every reply to every request of this kind (each block, each ERASE).
sim::Fault EveryReplyLate(Request request, uint32_t delayMs, uint32_t jitterMs = 0) {
  sim::Fault fault = Always(request, FaultKind::LateReply);
  fault.index = sim::Fault::kEveryIndex;
  fault.delayMs = delayMs;
  fault.jitterMs = jitterMs;
  return fault;
}

sim::PlcConfig ConfigFor(const Command& command) {
  sim::PlcConfig config;
  config.model = command.model;
  if (std::string(command.model) == "PM7-D-V4") {
    config.d1386 = 0x4138;
    config.d1001 = 0x0040;
  }
  return config;
}

uint32_t ImageLengthFor(const char* model) {
  return IsSectorModel(model) ? 12288 : kImageLength;
}

bool IsSuccess(const std::string& text) {
  return text == msg::kSuccess || text == msg::kSuccessReplug;
}

// A constant delay is a PLC that works: every run succeeds, holding the image
// and having accepted the final EOT; a second fault that happens once is retried.
TEST(RepliesMatchRequests, UnderAConstantDelayOnAnyCommand) {
  int runs = 0;
  for (const Command& command : kCommands) {
    for (const uint32_t delayMs : kDelaysMs) {
      for (const Second& second : kSeconds) {
        SCOPED_TRACE(std::string(command.name) + " " + std::to_string(delayMs) + " ms, " +
                     second.name);
        sim::PlcConfig config = ConfigFor(command);
        // The slow command's delay first: a second fault on that command does
        // not replace it.
        config.faults.faults.push_back(EveryReplyLate(command.request, delayMs));
        for (const sim::Fault& f : second.faults) config.faults.faults.push_back(f);
        WholeUpdate update(config, PatternImage(ImageLengthFor(command.model)));
        update.Run();
        ++runs;
        EXPECT_TRUE(update.EndedCleanly());
        const std::string final = update.ui.FinalMessage().text;
        const auto& bytes = update.image.Bytes();
        if (command.whenPastTheRead != nullptr && delayMs >= 2999) {
          EXPECT_EQ(final, command.whenPastTheRead);
          continue;
        }
        EXPECT_TRUE(IsSuccess(final)) << final;
        EXPECT_TRUE(update.bench.plc.HoldsImage(bytes.data(), bytes.size()));
        EXPECT_EQ(update.bench.plc.State(), sim::PlcState::Done);
      }
    }
  }
  EXPECT_GT(runs, 0);
}

// A delay that varies from reply to reply, anywhere up to twice the read
// constant: which reply answers which request can no longer always be told,
// but a run never ends "SUCCESSFUL" unless the PLC holds exactly the image and
// accepted the final EOT; otherwise it ends with a failure message.
TEST(RepliesMatchRequests, UnderAJitteredDelayNeverASuccessThatIsNot) {
  for (const Command& command : kCommands) {
    for (const uint32_t jitterMs : {1000u, 3000u, 6000u}) {
      for (const Second& second : kSeconds) {
        SCOPED_TRACE(std::string(command.name) + " jitter " + std::to_string(jitterMs) +
                     " ms, " + second.name);
        sim::PlcConfig config = ConfigFor(command);
        config.faults.faults.push_back(EveryReplyLate(command.request, 0, jitterMs));
        for (const sim::Fault& f : second.faults) config.faults.faults.push_back(f);
        WholeUpdate update(config, PatternImage(ImageLengthFor(command.model)));
        update.Run();
        EXPECT_TRUE(update.EndedCleanly());
        const OperatorEvent final = update.ui.FinalMessage();
        const auto& bytes = update.image.Bytes();
        if (IsSuccess(final.text)) {
          EXPECT_TRUE(update.bench.plc.HoldsImage(bytes.data(), bytes.size()));
          EXPECT_EQ(update.bench.plc.State(), sim::PlcState::Done);
        } else {
          EXPECT_EQ(final.icon, MessageIcon::Error) << final.text;
        }
      }
    }
  }
}

}  // namespace
