/*
 * Reads one or two data registers from the running firmware, chosen by the selected model's check
 * group, and compares the signature they form with the selected model's own. The verdict keeps
 * each reading with a plain meaning, the variant the registers point to, and a refusal when the
 * signatures differ. The refusal text is picked by what was found: for example, an RV model
 * reading generation V4 gets kRvNoDowngrade.
 */
#include "update/variant_checks.h"

#include "catalogue/model_traits.h"
#include "protocol/runtime_commands.h"
#include "update/messages.h"

namespace {

// D1386 of a PM7-D board; every other value, 0 included, is a PM7-PN7.
bool IsPm7DHardware(unsigned d1386) { return d1386 == 16696 || d1386 == 16695; }

// Dispatches to the register's read command; the trailing 0 covers a value outside the enum.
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
  // Only two slots exist; a further read would still return its value but go unrecorded. No check
  // group here reads more than two registers.
  if (verdict.readingCount < 2) {
    verdict.readings[verdict.readingCount++] = {reg, static_cast<uint16_t>(value), ""};
  }
  return value;
}

void SetMeaning(VariantVerdict& verdict, const char* meaning) {
  // Labels the most recently recorded reading, so it must follow a Read.
  verdict.readings[verdict.readingCount - 1].meaning = meaning;
}

bool ReadGenerationFour(Link* link, VariantVerdict& verdict) {
  const bool v4 = IsGenerationFour(Read(link, verdict, DataRegister::D1001));
  SetMeaning(verdict, v4 ? "firmware generation V4 or later" : "firmware generation V2 or V3");
  return v4;
}

// D1148 tells the 28-point RC and the 26-point TK from their 12-point twins.
VariantSignature ReadD1148(Link* link, VariantVerdict& verdict) {
  const VariantSignature found{.d1148NotZero = Read(link, verdict, DataRegister::D1148) != 0};
  const char* model = VariantModelName(verdict.group, found);
  SetMeaning(verdict, model != nullptr ? model : "");
  return found;
}

// The PLC is the model whose registers read `found`; any other selected model
// is refused with `refusal`.
const char* Judge(VariantVerdict& verdict, VariantSignature found, const char* refusal) {
  verdict.plcVariant = VariantModelName(verdict.group, found);
  // The whole signature is compared with the selected model's, so any field that differs refuses.
  // plcVariant is set either way, for reporting.
  return SelectedTraits().variant == found ? nullptr : refusal;
}

const char* JudgePm7(Link* link, VariantVerdict& verdict) {
  VariantSignature found;
  found.pm7DHardware = IsPm7DHardware(Read(link, verdict, DataRegister::D1386));
  SetMeaning(verdict, found.pm7DHardware ? "PM7-D hardware" : "PM7-PN7 hardware");
  // The hardware is read first: a PM7-D board on a selected model not expecting one is refused
  // after this single read.
  if (found.pm7DHardware && !SelectedTraits().variant.pm7DHardware) {
    // The hardware alone refuses; the generation is not read.
    verdict.plcVariant = "PM7-D";
    return msg::kPn7IsNotPm7D;
  }
  found.generationFour = ReadGenerationFour(link, verdict);
  // Here the hardware matches what the selected model expects, except that a PM7-PN7 board under a
  // PM7-D model still reaches the Judge below. The refusal text then follows the generation that
  // was found.
  if (found.pm7DHardware) {
    return Judge(verdict, found,
                 found.generationFour ? msg::kPm7DNoDowngrade : msg::kPm7DNoUpgrade);
  }
  return Judge(verdict, found,
               found.generationFour ? msg::kPm7Pn7NoDowngrade : msg::kPm7Pn7NoUpgrade);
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

// Example: 0x35 gives (0x35 & 0xF0) >> 4 = 3, meaning V2 or V3; 0x40 gives 4, meaning V4. Bits
// above 7 are ignored.
bool IsGenerationFour(unsigned d1001) { return ((d1001 & 0xF0u) >> 4) >= 4; }

VariantVerdict CheckVariant(Link* link) {
  VariantVerdict verdict;
  verdict.group = SelectedTraits().variantCheck;
  switch (verdict.group) {
    case VariantCheck::Pm7:
      verdict.refusal = JudgePm7(link, verdict);
      break;
    case VariantCheck::Rc: {
      const VariantSignature found = ReadD1148(link, verdict);
      verdict.refusal =
          Judge(verdict, found, found.d1148NotZero ? msg::kRc7IsNotRc28 : msg::kRc28IsNotRc7);
      break;
    }
    case VariantCheck::Tk: {
      const VariantSignature found = ReadD1148(link, verdict);
      verdict.refusal =
          Judge(verdict, found, found.d1148NotZero ? msg::kTkIsNotTk26 : msg::kTk26IsNotTk);
      break;
    }
    case VariantCheck::Rv: {
      const VariantSignature found{.generationFour = ReadGenerationFour(link, verdict)};
      verdict.refusal =
          Judge(verdict, found, found.generationFour ? msg::kRvNoDowngrade : msg::kRvNoUpgrade);
      break;
    }
    case VariantCheck::Qlt: {
      const VariantSignature found{.generationFour = ReadGenerationFour(link, verdict)};
      verdict.refusal =
          Judge(verdict, found, found.generationFour ? msg::kQltNoDowngrade : msg::kQltNoUpgrade);
      break;
    }
    // NoCheck returns with applies false and no readings; every other group marks the verdict as
    // applying, even when it refuses.
    case VariantCheck::NoCheck:
      return verdict;
  }
  verdict.applies = true;
  return verdict;
}
