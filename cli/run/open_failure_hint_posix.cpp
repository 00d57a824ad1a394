/*
 * Maps the errno of a failed open to a fix the person can act on: permission errors split by USB
 * device or tty, a busy port names its holder, and anything else gets no hint.
 */
#include <cerrno>

#include "cli/run/open_failure_text.h"

std::string OpenFailureHint(const OpenFailure& failure) {
  if (failure.error == EACCES || failure.error == EPERM) {
    if (failure.usb) {
      return "Fix: install the udev rule 60-plcburn.rules, which gives the user at the seat the "
             "USB PLC (see README, \"USB access without root\"); for the PLC's tty, also join the "
             "dialout group.";
    }
    return "Fix: add yourself to the dialout group (sudo usermod -aG dialout $USER), then log in "
           "again.";
  }
  if (failure.error == EBUSY) {
    return "Another program holds the port; end it first (fuser -v " + failure.path +
           " names it).";
  }
  // An empty hint makes OpenFailureReason add no line.
  return "";
}
