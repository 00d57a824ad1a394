#pragma once
// The pre-flight check: what the PLC on the link is and whether the update
// would go ahead, learnt by the update's own read-only steps. It runs the
// worker's image checks, opens the link, the handshake, then the stage's
// checks (stage_checks.h), and stops before the first request that restarts
// or erases the PLC: no SendErase_A, no "ERASE", no "UPDATE".

#include <cstdint>

#include "link/link.h"
#include "link/run_listener.h"
#include "update/builtin_image.h"
#include "update/messages.h"
#include "update/outcome.h"
#include "update/stage_checks.h"

// Who answered the handshake.
enum class PlcMode : uint8_t {
  NotAsked,    // the image was refused, or the link did not open: nothing sent
  NoAnswer,    // no valid answer ("NO RESPONSE @ State 1")
  Refused,     // the running firmware refused the handshake (RUN mode, wrong type, ...)
  Firmware,    // the running firmware: stage 1
  Bootloader,  // the bootloader (reply kind 6): stage 2
};
const char* PlcModeName(PlcMode mode);  // "firmware", "bootloader", ...

struct CheckReport {
  bool linkOpened = false;
  PlcMode mode = PlcMode::NotAsked;
  bool runMode = false;            // the firmware refused because it runs its program
  uint8_t handshakeResult = 0;     // ConfirmComm's result
  StageChecks checks;              // identifier, registers, bootloader version
  bool registerAnswered[2] = {};   // beside checks.variant.readings: a failed read reads 0
  bool versionAnswered = false;    // the version read had an answer
  // The verdict: the update would go ahead (outcome Success), or it would end
  // with this message and outcome.
  bool wouldUpdate = false;
  Outcome outcome = Outcome::Success;
  const char* Verdict() const { return outcome == Outcome::LinkNotOpened ? linkFailure : text; }
  bool interrupted = false;        // a stop request ended the check early
  const char* text = "";
  char linkFailure[msg::kLinkFailureSlot] = {};
};

// Runs the check for the selected model with `image` on the link that
// `links` opens (selectedComPort, or the USB device), reporting each attempt
// to `listener` (may be null). Leaves the shared counters at 0, the link
// closed and the image released.
CheckReport RunCheck(LinkProvider& links, BuiltInImage* image, RunListener* listener);
