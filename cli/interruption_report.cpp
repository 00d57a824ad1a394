#include "cli/interruption_report.h"

std::string InterruptionMessage(bool eraseBegun) {
  if (eraseBegun) {
    // The bootloader stays in its transfer until it restarts; it will not
    // answer a new run's handshake before that.
    return "INTERRUPTED: the erase had begun, so the PLC holds an incomplete image. Restart "
           "the PLC (replug the USB cable, or power it off and on), then run plcburn again to "
           "finish the update.";
  }
  return "INTERRUPTED: nothing was erased; the PLC keeps its firmware (or waits in its "
         "bootloader if it had been asked to restart). Run plcburn again to update it.";
}
