#include "update/variant_checks.h"

#include "catalogue/catalogue.h"
#include "catalogue/shared_state.h"
#include "protocol/runtime_commands.h"
#include "update/messages.h"

namespace {

// D1386 of a PM7-D board; every other value, 0 included, is a PM7-PN7.
bool IsPm7DHardware(unsigned d1386) { return d1386 == 16696 || d1386 == 16695; }

unsigned ReadRegister(Link* link, DataRegister reg) {
  switch (reg) {
    case DataRegister::D1386:
      return READ_D1386(link);
    case DataRegister::D1001:
      return READ_D1001(link);
    case DataRegister::D1148:
      return READ_D1148(link);
  }
  return 0;
}

// Reads one register into the verdict's record and returns its value.
unsigned Read(Link* link, VariantVerdict& verdict, DataRegister reg) {
  const unsigned value = ReadRegister(link, reg);
  if (verdict.readingCount < 2) {
    verdict.readings[verdict.readingCount++] = {reg, static_cast<uint16_t>(value), ""};
  }
  return value;
}

void SetMeaning(VariantVerdict& verdict, const char* meaning) {
  verdict.readings[verdict.readingCount - 1].meaning = meaning;
}

bool ReadGenerationFour(Link* link, VariantVerdict& verdict) {
  const bool v4 = IsGenerationFour(Read(link, verdict, DataRegister::D1001));
  SetMeaning(verdict, v4 ? "firmware generation V4 or later" : "firmware generation V2 or V3");
  return v4;
}

const char* JudgePm7(Link* link, VariantVerdict& verdict) {
  const bool pm7D = IsPm7DHardware(Read(link, verdict, DataRegister::D1386));
  SetMeaning(verdict, pm7D ? "PM7-D hardware" : "PM7-PN7 hardware");
  const bool pm7DSelected = SelectedModelIs("PM7-D-V2") || SelectedModelIs("PM7-D-V4");
  if (pm7D && !pm7DSelected) {
    verdict.plcVariant = "PM7-D";
    return msg::kPn7IsNotPm7D;
  }
  const bool v4 = ReadGenerationFour(link, verdict);
  if (pm7D) {
    verdict.plcVariant = v4 ? "PM7-D-V4" : "PM7-D-V2";
    if (v4) return SelectedModelIs("PM7-D-V4") ? nullptr : msg::kPm7DNoDowngrade;
    return SelectedModelIs("PM7-D-V2") ? nullptr : msg::kPm7DNoUpgrade;
  }
  verdict.plcVariant = v4 ? "PM7-PN7-V4" : "PM7-PN7-V2";
  if (v4) return SelectedModelIs("PM7-PN7-V4") ? nullptr : msg::kPm7Pn7NoDowngrade;
  return SelectedModelIs("PM7-PN7-V2") ? nullptr : msg::kPm7Pn7NoUpgrade;
}

// Two models behind one identifier; the register tells which one the PLC is.
const char* JudgePair(VariantVerdict& verdict, bool plcIsSecond, const char* first,
                      const char* second, const char* whenSecondFound,
                      const char* whenFirstFound) {
  verdict.plcVariant = plcIsSecond ? second : first;
  if (plcIsSecond) return SelectedModelIs(second) ? nullptr : whenSecondFound;
  return SelectedModelIs(first) ? nullptr : whenFirstFound;
}

// D1148 tells the 28-point RC and the 26-point TK from their 12-point twins.
bool ReadD1148NotZero(Link* link, VariantVerdict& verdict, const char* first,
                      const char* second) {
  const bool notZero = Read(link, verdict, DataRegister::D1148) != 0;
  SetMeaning(verdict, notZero ? second : first);
  return notZero;
}

}  // namespace

const char* RegisterName(DataRegister reg) {
  switch (reg) {
    case DataRegister::D1386:
      return "D1386";
    case DataRegister::D1001:
      return "D1001";
    case DataRegister::D1148:
      return "D1148";
  }
  return "";
}

bool IsGenerationFour(unsigned d1001) { return ((d1001 & 0xF0u) >> 4) >= 4; }

VariantVerdict CheckVariant(Link* link) {
  VariantVerdict verdict;
  switch (selectedPLCID.Load()) {
    case 0x000C:
      verdict.applies = true;
      verdict.group = CheckGroup::Pm7;
      verdict.refusal = JudgePm7(link, verdict);
      break;
    case 0x0013:
      verdict.applies = true;
      verdict.group = CheckGroup::Rc;
      verdict.refusal = JudgePair(verdict, ReadD1148NotZero(link, verdict, "RC7", "RC28"), "RC7", "RC28",
                                  msg::kRc7IsNotRc28, msg::kRc28IsNotRc7);
      break;
    case 0x0015:
      verdict.applies = true;
      verdict.group = CheckGroup::Tk;
      verdict.refusal = JudgePair(verdict, ReadD1148NotZero(link, verdict, "TK", "TK26"), "TK", "TK26",
                                  msg::kTkIsNotTk26, msg::kTk26IsNotTk);
      break;
    case 0x0008:
      verdict.applies = true;
      verdict.group = CheckGroup::Rv;
      verdict.refusal = JudgePair(verdict, ReadGenerationFour(link, verdict), "RV-V3", "RV-V4",
                                  msg::kRvNoDowngrade, msg::kRvNoUpgrade);
      break;
    case 0xA001:
      verdict.applies = true;
      verdict.group = CheckGroup::Qlt;
      verdict.refusal = JudgePair(verdict, ReadGenerationFour(link, verdict), "QLT-PM7-V2",
                                  "QLT-PM7-V4", msg::kQltNoDowngrade, msg::kQltNoUpgrade);
      break;
    default:
      break;
  }
  return verdict;
}
