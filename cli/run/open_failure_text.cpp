/*
 * Builds the text for a link that could not be opened: the message line naming the port, then
 * reason lines from the system error plus the platform's hint when there is one.
 */
#include "cli/run/open_failure_text.h"

#include "cli/os/process_env.h"
#include "cli/os/program_name.h"
#include "link/usb_match.h"
#include "update/messages.h"

// The worker's words, with the port named whole where its slot holds nine characters.
std::string OpenFailureMessage(const OpenFailure& failure) {
  return msg::kLinkFailureHead + (failure.usb ? std::string("USB") : failure.path) +
         msg::kLinkFailureTail;
}

std::vector<std::string> OpenFailureReason(const OpenFailure& failure) {
  std::vector<std::string> lines;
  // A USB failure with no path means no matching device was found, so there is no system error to
  // report, only the pointer to the port list.
  if (failure.usb && failure.path.empty()) {
    lines.push_back(std::string("No PLC with USB vendor ") + kPlcUsbVendor + ", product " +
                    kPlcUsbProduct + " is attached (see " + kProgramName + " --list-ports).");
    return lines;
  }
  std::string reason = OsErrorText(failure.error);
  // For USB the path names which device failed, which the bare system text would not.
  if (failure.usb) reason = failure.path + ": " + reason;
  lines.push_back(reason);
  const std::string hint = OpenFailureHint(failure);
  if (!hint.empty()) lines.push_back(hint);
  return lines;
}
