#pragma once
// The links plcburn hands to the worker: the operating system's tty, chosen
// by --port whatever the model (an explicit port always wins over USB
// discovery), wrapped so that a stop request ends its transfers, --verbose
// shows the bytes, and --transcript records every byte.

#include <string>
#include <vector>

#include "cli/os/stop_request.h"
#include "cli/output/console.h"
#include "cli/output/transcript.h"
#include "link/forwarding_link.h"
#include "link/link.h"
#include "link/usb_linux.h"

// Why the last open failed, for the message that names the port whole.
struct OpenFailure {
  bool failed = false;
  bool usb = false;  // USB discovery (no --port) was used
  std::string path;  // what was opened; empty when discovery found no tty
  int error = 0;     // errno
};

struct UsbRoots {
  std::string sysfs = kSysfsRoot;
  std::string dev = kDevRoot;
};

class CliLinks final : public LinkProvider {
 public:
  // `portPath` may be empty (USB discovery); `transcript` may be null.
  // `usbRoots`: where USB discovery looks on Linux, the real /sys and /dev
  // unless a test gives a small fake tree.
  CliLinks(std::string portPath, const StopRequest& stop, Console& console,
           Transcript* transcript, UsbRoots usbRoots = {})
      : portPath_(std::move(portPath)),
        stop_(stop),
        console_(console),
        transcript_(transcript),
        usbRoots_(std::move(usbRoots)) {}

  // The name slot holds 9 characters of the path; the --port path is opened whole.
  Link* OpenCom(const char* portName) override;
  // A "usb:" port names the PLC at that bus path; a tty given with --port wins
  // over discovery; without --port the first PLC that opens.
  Link* OpenUsb(const char* suffix) override;
  void Close(Link* link) override;

  const OpenFailure& lastFailure() const { return failure_; }

 private:
  // Wraps a link the system opened; the wrappers own it.
  Link* Opened(Link* link, const std::string& path, bool usb);

  std::string portPath_;
  const StopRequest& stop_;
  Console& console_;
  Transcript* transcript_;
  UsbRoots usbRoots_;
  // The outermost wrapper of each open link; closing it closes the chain.
  std::vector<OwnedLink> open_;
  OpenFailure failure_;
};
