#include "cli/open_failure_text.h"

#include <cerrno>
#include <cstring>

#include "link/usb_linux.h"

std::string OpenFailureMessage(const OpenFailure& failure) {
  return "CANNOT open " + (failure.usb ? std::string("USB") : failure.path) + " Port!!!";
}

std::vector<std::string> OpenFailureReason(const OpenFailure& failure) {
  std::vector<std::string> lines;
  if (failure.usb && failure.path.empty()) {
    lines.push_back(std::string("No PLC with USB vendor ") + kPlcUsbVendor + ", product " +
                    kPlcUsbProduct + " and a tty is attached (see plcburn --list-ports).");
    return lines;
  }
  std::string reason = std::strerror(failure.error);
  if (failure.usb) reason = failure.path + ": " + reason;
  lines.push_back(reason);
  if (failure.error == EACCES || failure.error == EPERM) {
    if (failure.usb) {
      lines.push_back(std::string("Fix: a udev rule must give you the USB PLC's tty, e.g. ") +
                      "SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"" + kPlcUsbVendor +
                      "\", ATTRS{idProduct}==\"" + kPlcUsbProduct +
                      "\", GROUP=\"dialout\", MODE=\"0660\" in /etc/udev/rules.d/, and you must "
                      "be in the dialout group.");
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
