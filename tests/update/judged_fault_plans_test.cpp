// Seeded fault plans against whole updates of images of 300 blocks or more
// (or the model's largest), every catalogue model in turn: late replies, lost
// replies, lost requests, refusals and flash write errors on the bootloader's
// ERASE, EOTs, "UPDATE" and blocks; now and then a PLC in RUN mode or with a
// bootloader too old for the AIO models. Each plan implies one final message; the
// run must end with it, and with "SUCCESSFUL" only when the PLC holds exactly
// the image.
//
// The plan's implied message follows from the PLC's own behaviour, worked out
// here without the tool's code: a request lost or refused six times in a row
// fails its exchange (once, for a sector model's ERASE); a late reply (later
// than the 3000 ms read, sooner than two) answers the retry; a lost reply to a
// block or an ERASE is answered by the retry, since the PLC has done it and
// moves on, while "UPDATE" done once hears nothing more at the old speed.
//
// PLCBURN_JUDGED_SEED and PLCBURN_JUDGED_PLANS repeat or widen a run.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>

#include "update/image_limit.h"
#include "whole_update.h"

namespace {

using sim::FaultKind;
using sim::Request;

uint64_t FromEnvironment(const char* name, uint64_t fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 0) : fallback;
}

// The exchanges of the second stage in the order the tool runs them.
enum class Step { Erase, EraseEot, Update, Block, FinalEot };

Step StepOf(Request request) {
  switch (request) {
    case Request::BootErase:
      return Step::Erase;
    case Request::BootEraseEot:
      return Step::EraseEot;
    case Request::BootUpdate:
      return Step::Update;
    case Request::Block:
      return Step::Block;
    default:
      return Step::FinalEot;
  }
}

// Whether the exchange that `fault` hits (from its first attempt on) fails.
bool ExchangeFails(const sim::Fault& fault, bool sectorModel) {
  const Step step = StepOf(fault.request);
  const uint32_t tries = step == Step::Erase && sectorModel ? 1 : 6;
  switch (fault.kind) {
    case FaultKind::NoReply:
    case FaultKind::Refusal:
      return fault.attempts >= tries;
    case FaultKind::LateReply:
      return tries == 1;
    case FaultKind::LostReply:
      if (step == Step::Block || step == Step::Erase) return tries == 1;
      if (step == Step::Update) return true;
      return fault.attempts >= tries;
    default:
      return true;  // a flash write error
  }
}

std::string ImpliedMessage(const sim::FaultPlan& plan, const sim::ModelRules& rules) {
  const sim::Fault* first = nullptr;
  for (const sim::Fault& f : plan.faults) {
    if (!ExchangeFails(f, rules.sector)) continue;
    auto order = [](const sim::Fault& x) {
      return std::pair<int, uint32_t>{static_cast<int>(StepOf(x.request)), x.index};
    };
    if (first == nullptr || order(f) < order(*first)) first = &f;
  }
  if (first == nullptr) return rules.usb ? msg::kSuccessReplug : msg::kSuccess;
  if (first->kind == FaultKind::FlashWriteError) return msg::kFlashWriteError;
  switch (StepOf(first->request)) {
    case Step::Erase:
    case Step::EraseEot:
      return msg::kNoEraseReply;
    case Step::Update:
      return msg::kNoUpdateReply;
    default:
      return msg::kUpdateFailed;
  }
}

// 300 to 400 blocks with a short last one, or the model's largest image.
uint32_t DrawLength(std::mt19937_64& random, const sim::ModelRules& rules) {
  const uint32_t blocks = 300 + static_cast<uint32_t>(random() % 101);
  const uint32_t shortBy = static_cast<uint32_t>(random() % rules.blockSize);
  const uint32_t kept = rules.sector ? 4096 : 0;
  return std::min(ImageLimitFor(rules.name.c_str()).maxLength,
                  kept + blocks * rules.blockSize - shortBy);
}

sim::FaultPlan DrawPlan(std::mt19937_64& random, uint32_t blocks) {
  static constexpr Request kRequests[] = {
      Request::BootErase, Request::BootEraseEot, Request::BootUpdate, Request::Block,
      Request::Block,     Request::Block,        Request::FinalEot};
  static constexpr FaultKind kKinds[] = {FaultKind::NoReply, FaultKind::LostReply,
                                         FaultKind::LateReply, FaultKind::Refusal};
  sim::FaultPlan plan;
  const uint32_t count = 1 + static_cast<uint32_t>(random() % 4);
  for (uint32_t i = 0; i < count; ++i) {
    sim::Fault f;
    f.request = kRequests[random() % std::size(kRequests)];
    f.kind = kKinds[random() % std::size(kKinds)];
    if (f.request == Request::Block && random() % 20 == 0) f.kind = FaultKind::FlashWriteError;
    f.attempts = 1 + static_cast<uint32_t>(random() % 7);
    f.delayMs = 3100 + static_cast<uint32_t>(random() % 2700);
    // One ERASE only: a reply lost or late there makes the PLC count one more.
    f.index = f.request == Request::Block ? static_cast<uint32_t>(random() % blocks) : 0;
    const bool taken = std::any_of(plan.faults.begin(), plan.faults.end(), [&](const auto& g) {
      return g.request == f.request && g.index == f.index;
    });
    if (!taken) plan.faults.push_back(f);
  }
  return plan;
}

TEST(JudgedFaultPlans, EachEndsWithTheMessageItImplies) {
  const uint64_t seed = FromEnvironment("PLCBURN_JUDGED_SEED", 20261212);
  const uint64_t plans = FromEnvironment("PLCBURN_JUDGED_PLANS", 2000);
  std::mt19937_64 random(seed);
  std::map<std::string, int> outcomes;
  int failures = 0;

  for (uint64_t plan = 0; plan < plans && failures < 5; ++plan) {
    const std::string model = plcList[plan % kModelCount];
    const sim::ModelRules rules = *sim::RulesFor(model);
    sim::PlcConfig config;
    config.model = model;
    config.d1386 = model.rfind("PM7-D", 0) == 0 ? 0x4138 : 0;
    config.d1001 = model.find("-V4") != std::string::npos ? 0x40 : 0x20;
    config.d1148 = (model == "RC28" || model == "TK26") ? 1 : 0;
    const uint32_t length = DrawLength(random, rules);
    const uint32_t blocks = (sim::BytesSent(rules, length) + rules.blockSize - 1) / rules.blockSize;
    config.faults = DrawPlan(random, blocks);
    std::string implied = ImpliedMessage(config.faults, rules);
    // Now and then a PLC slow on every request of one kind, within the read:
    // it costs time and changes nothing else, whatever the plan does.
    if (random() % 4 == 0) {
      static constexpr Request kSlow[] = {Request::BootErase, Request::BootEraseEot,
                                          Request::BootUpdate, Request::Block, Request::FinalEot};
      sim::Fault slow = Hit(kSlow[random() % std::size(kSlow)], FaultKind::LateReply, 1000);
      slow.index = sim::Fault::kEveryIndex;
      slow.delayMs = static_cast<uint32_t>(random() % 2901);
      config.faults.faults.push_back(slow);
    }
    // Now and then a PLC the first stage refuses before anything is erased.
    switch (random() % 10) {
      case 0:
        config.start = sim::StartState::RunMode;
        implied = "PLC in RUN MODE";
        break;
      case 1:
        // A V0.9 bootloader: refused by the AIO models that read it.
        config.firmwareVersion = 0x09;
        if (model == "KQ200-AIO" || model == "RV8-AIO") implied = msg::kGateV09;
        if (model == "PN8-AIO") implied = msg::kGateUnknown;
        break;
      default:
        break;
    }

    WholeUpdate update(config, PatternImage(length, static_cast<uint32_t>(plan)));
    update.Run();
    const std::string final = update.ui.FinalMessage().text;
    ++outcomes[final];
    const auto& bytes = update.image.Bytes();
    const bool holds = update.bench.plc.HoldsImage(bytes.data(), bytes.size());
    const bool success = final == msg::kSuccess || final == msg::kSuccessReplug;
    const ::testing::AssertionResult clean = update.EndedCleanly();
    if (!clean || final != implied || (success && !holds)) {
      ++failures;
      std::string faults;
      for (const auto& f : config.faults.faults) faults += "\n    " + sim::DescribeFault(f);
      ADD_FAILURE() << "plan " << plan << " (seed " << seed << "): " << model << ", " << length
                    << " bytes, final \"" << final << "\", implied \"" << implied
                    << "\", PLC holds the image: " << holds << ", " << clean.message() << faults;
    }
  }

  PrintOutcomes(
      ("judged fault plans: seed " + std::to_string(seed) + ", " + std::to_string(plans) + " plans")
          .c_str(),
      outcomes);
}

}  // namespace
