#pragma once
// The steps of each stage that only read from the PLC, up to the first one
// that changes it: the identifier, the variant registers, the bootloader
// version and its gate. The update's pass and the pre-flight check both run
// them, so the two judge a PLC alike.

#include <cstdint>

#include "protocol/reported_id.h"
#include "update/outcome.h"
#include "update/variant_checks.h"

struct StageChecks {
  ReportedId id;                   // what the identifier replies carried
  bool idAccepted = false;
  VariantVerdict variant;          // the running firmware's register checks
  bool versionAsked = false;       // the model's bootloader version was read
  uint8_t version = 0;             // KQ_fu_version after the read
  Ending refusal{nullptr, Outcome::Success};  // text null: the erase may follow
  bool byGate = false;             // refused by the bootloader-version gate
};

// Stage 1 on the running firmware: CheckID_A, then the variant registers or
// read_fu_version_A and the gate, as the selected model needs. Stops at the
// first refusal; sends nothing that restarts or erases the PLC.
StageChecks RunFirmwareChecks(Link* link);

// Stage 2 on the bootloader: CheckID_B, then for the models that read it
// "VERSION" and the gate. Sends no "ERASE" and no "UPDATE".
StageChecks RunBootloaderChecks(Link* link);
