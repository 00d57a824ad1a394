#include "cli/run/interruption_report.h"

#include "cli/os/program_name.h"

std::string InterruptionMessage(bool eraseBegun) {
  if (eraseBegun) {
    // The bootloader stays in its transfer until it restarts; it will not
    // answer a new run's handshake before that.
    return "INTERRUPTED: the erase had begun, so the PLC holds an incomplete image. Restart "
           "the PLC (replug the USB cable, or power it off and on), then run " +
           std::string(kProgramName) + " again to finish the update.";
  }
  return "INTERRUPTED: nothing was erased; the PLC keeps its firmware (or waits in its "
         "bootloader if it had been asked to restart). Run " +
         std::string(kProgramName) + " again to update it.";
}
