#pragma once
// Stage-1 checks that tell apart the models sharing one identifier, by data
// registers of the running firmware. A failed read counts as the value 0.

#include <cstdint>

class Link;

// One check-failure flag per identifier group, in this order.
enum class CheckGroup : uint8_t { Pm7 = 0, Qlt, Rc, Tk, Rv };  // 0x000C, 0xA001, 0x0013, 0x0015, 0x0008
inline constexpr int kCheckGroupCount = 5;

enum class DataRegister : uint8_t { D1386, D1001, D1148 };
const char* RegisterName(DataRegister reg);  // "D1386", ...

// One register as the check read it, and what its value says about the PLC.
struct RegisterReading {
  DataRegister reg = DataRegister::D1386;
  uint16_t value = 0;
  const char* meaning = "";  // "PM7-D hardware", "generation V4 or later", ...
};

struct VariantVerdict {
  bool applies = false;         // the selected identifier has a register check
  CheckGroup group = CheckGroup::Pm7;
  const char* refusal = nullptr;  // null: the PLC is the selected model
  // The registers read, in the order they were read (at most two).
  RegisterReading readings[2];
  int readingCount = 0;
  // What the registers say the PLC is: a catalogue model, or "PM7-D" when
  // its generation was not read.
  const char* plcVariant = nullptr;
};

// Reads the registers the selected identifier needs (on `link`) and judges them.
VariantVerdict CheckVariant(Link* link);

// Bits 4 to 7 of D1001: 4 or more is a V4 firmware.
bool IsGenerationFour(unsigned d1001);
