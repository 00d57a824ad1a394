#pragma once
// Stage-1 checks that tell apart the models sharing one identifier, by data
// registers of the running firmware. A failed read counts as the value 0.

#include <cstdint>

#include "catalogue/model_traits.h"

class Link;

enum class DataRegister : uint8_t { D1386, D1001, D1148 };
const char* RegisterName(DataRegister reg);  // "D1386", ...

// One register as the check read it, and what its value says about the PLC.
struct RegisterReading {
  DataRegister reg = DataRegister::D1386;
  uint16_t value = 0;
  const char* meaning = "";  // "PM7-D hardware", "generation V4 or later", ...
};

struct VariantVerdict {
  bool applies = false;         // the selected model has a register check
  VariantCheck group = VariantCheck::NoCheck;
  const char* refusal = nullptr;  // null: the PLC is the selected model
  // The registers read, in the order they were read (at most two).
  RegisterReading readings[2];
  int readingCount = 0;
  // What the registers say the PLC is: a catalogue model, or "PM7-D" when
  // its generation was not read.
  const char* plcVariant = nullptr;
};

// Reads the registers the selected model's check needs (on `link`) and judges them.
VariantVerdict CheckVariant(Link* link);

// Bits 4 to 7 of D1001: 4 or more is a V4 firmware.
bool IsGenerationFour(unsigned d1001);
