#include "sim/plc/model_rules.h"

#include "catalogue/catalogue.h"
#include "protocol/constants.h"

namespace sim {

namespace {

constexpr uint32_t kKiB = 1024;

// What each PLC does, as the simulator knows it. It is written here on its
// own, not read from the tool's table of model traits, so that the tests
// that hold the two against each other compare two statements of the facts.
struct PlcRow {
  const char* name;
  bool usb;
  bool aio;
  bool sector;
  uint32_t blockSize;
  uint32_t eraseUnit;
  RestartKind restart;
  bool eraseRequestMayGoUnanswered;
};

using enum RestartKind;

// clang-format off
// name, usb, aio, sector, blockSize, eraseUnit, restart, eraseRequestMayGoUnanswered
constexpr PlcRow kPlcs[] = {
    {"PM7-PN7-V2", false, false, false, 128, 2 * kKiB,   ByItself,   false},
    {"RU7",        false, false, false, 128, 2 * kKiB,   ByItself,   false},
    {"RV7",        false, false, false, 128, 2 * kKiB,   ByItself,   false},
    {"RC7",        false, false, false, 128, 2 * kKiB,   ByItself,   false},
    {"PM7-D-V2",   false, false, false, 128, 128 * kKiB, PowerCycle, true},
    {"TK",         true,  false, false, 256, 16 * kKiB,  Replug,     false},
    {"PL8",        false, false, false, 128, 2 * kKiB,   ByItself,   false},
    {"30PN7-AIO",  false, true,  false, 256, 4 * kKiB,   ByItself,   false},
    {"RV-V3",      false, false, false, 128, 2 * kKiB,   ByItself,   false},
    {"QLT-PM7-V2", false, false, false, 128, 2 * kKiB,   ByItself,   false},
    {"TK-G",       true,  false, false, 256, 16 * kKiB,  Replug,     false},
    {"RC7-G",      false, false, false, 128, 2 * kKiB,   ByItself,   false},
    {"KQ300",      true,  false, true,  256, 4 * kKiB,   Replug,     false},
    {"PM-PN-PL7",  false, false, false, 128, 2 * kKiB,   ByItself,   false},
    {"PN7-MOB",    false, false, false, 128, 128 * kKiB, PowerCycle, true},
    {"RC28",       false, false, false, 128, 128 * kKiB, ByItself,   false},
    {"PM7-F",      false, false, false, 128, 128 * kKiB, ByItself,   false},
    {"KQ200",      true,  false, true,  256, 4 * kKiB,   Replug,     false},
    {"KQ200-AIO",  true,  true,  false, 256, 2 * kKiB,   Replug,     false},
    {"TK26",       true,  false, false, 128, 128 * kKiB, Replug,     false},
    {"PM8-PN8",    true,  false, true,  256, 4 * kKiB,   Replug,     false},
    {"HVC-W",      true,  false, true,  256, 4 * kKiB,   Replug,     false},
    {"KQ100",      true,  false, true,  256, 4 * kKiB,   Replug,     false},
    {"PN8-AIO",    true,  true,  false, 256, 2 * kKiB,   Replug,     false},
    {"PM7-PN7-V4", false, false, false, 128, 2 * kKiB,   ByItself,   false},
    {"RV-V4",      false, false, false, 128, 2 * kKiB,   ByItself,   false},
    {"QLT-PM7-V4", false, false, false, 128, 2 * kKiB,   ByItself,   false},
    {"PM8-BUNDLE", true,  false, true,  256, 4 * kKiB,   Replug,     false},
    {"PM7-D-V4",   false, false, false, 128, 128 * kKiB, PowerCycle, true},
    {"RW8RV8",     true,  false, true,  256, 4 * kKiB,   Replug,     false},
    {"RV8-AIO",    true,  true,  false, 256, 2 * kKiB,   Replug,     false},
};
// clang-format on

}  // namespace

std::optional<ModelRules> RulesFor(const std::string& name) {
  int row = -1;
  for (int r = 0; r < kModelCount; ++r) {
    if (name == plcList[r]) row = r;
  }
  if (row < 0) return std::nullopt;
  const PlcRow* plc = nullptr;
  for (const PlcRow& p : kPlcs) {
    if (name == p.name) plc = &p;
  }
  if (plc == nullptr) return std::nullopt;

  ModelRules rules;
  rules.name = name;
  rules.id = plcID[row];
  rules.usb = plc->usb;
  rules.aio = plc->aio;
  rules.sector = plc->sector;
  // Bootloaders of the COM models with an id from 0x8000 up report it without
  // bit 15; the USB bootloaders report the id as it is.
  rules.bootloaderId = rules.usb ? rules.id : static_cast<uint16_t>(rules.id & 0x7FFFu);
  rules.blockSize = plc->blockSize;
  rules.eraseUnit = plc->eraseUnit;
  rules.restart = plc->restart;
  rules.eraseRequestMayGoUnanswered = plc->eraseRequestMayGoUnanswered;
  return rules;
}

uint32_t BytesSent(const ModelRules& rules, uint32_t length) {
  if (!rules.sector) return length;
  return length > plc::kSectorSize ? length - plc::kSectorSize : 0;
}

}  // namespace sim
