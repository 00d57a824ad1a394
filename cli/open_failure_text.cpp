/*
 * Turns an OpenFailure into the text shown when a port cannot be opened: a one-line message naming
 * the port (or "USB"), then reason lines built from the errno, with a hint for permission and busy
 * errors.
 */
#include "cli/open_failure_text.h"

#include <cerrno>
#include <cstring>

#include "link/usb_linux.h"

std::string OpenFailureMessage(const OpenFailure& failure) {
  return "CANNOT open " + (failure.usb ? std::string("USB") : failure.path) + " Port!!!";
}

std::vector<std::string> OpenFailureReason(const OpenFailure& failure) {
  std::vector<std::string> lines;
  // A USB failure with no path means no matching device was found, so there is no errno to word
  // and this single line is the whole reason.
  if (failure.usb && failure.path.empty()) {
    lines.push_back(std::string("No PLC with USB vendor ") + kPlcUsbVendor + ", product " +
                    kPlcUsbProduct + " is attached (see plcburn --list-ports).");
    return lines;
  }
  std::string reason = std::strerror(failure.error);
  if (failure.usb) reason = failure.path + ": " + reason;
  lines.push_back(reason);
  // EACCES and EPERM get the same hint, worded for USB or for a serial port.
  if (failure.error == EACCES || failure.error == EPERM) {
    if (failure.usb) {
      lines.push_back(
          "Fix: install the udev rule 60-plcburn.rules, which gives the user at the seat the USB "
          "PLC (see README, \"USB access without root\"); for the PLC's tty, also join the "
          "dialout group.");
    } else {
      lines.push_back(
          "Fix: add yourself to the dialout group (sudo usermod -aG dialout $USER), then log in "
          "again.");
    }
  } else if (failure.error == EBUSY) {
    lines.push_back("Another program holds the port; end it first (fuser -v " + failure.path +
                    " names it).");
  }
  return lines;
}
