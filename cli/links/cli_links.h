#pragma once
// The links plcburn hands to the worker: the operating system's tty, chosen
// by --port whatever the model (an explicit port always wins over USB
// discovery), wrapped so that a stop request ends its transfers, --verbose
// shows the bytes, and --transcript records every byte.

#include <memory>
#include <string>
#include <vector>

#include "cli/os/stop_request.h"
#include "cli/output/console.h"
#include "cli/output/transcript.h"
#include "link/link.h"
#include "link/usb_linux.h"

// Why the last open failed, for the message that names the port whole.
struct OpenFailure {
  bool failed = false;
  bool usb = false;  // USB discovery (no --port) was used
  std::string path;  // what was opened; empty when discovery found no tty
  int error = 0;     // errno
};

class CliLinks final : public LinkProvider {
 public:
  // `portPath` may be empty (USB discovery); `transcript` may be null.
  CliLinks(std::string portPath, const StopRequest& stop, Console& console,
           Transcript* transcript)
      : portPath_(std::move(portPath)), stop_(stop), console_(console), transcript_(transcript) {}
  ~CliLinks() override;

  // The name slot holds 9 characters of the path; the --port path is opened whole.
  Link* OpenCom(const char* portName) override;
  // A "usb:" port names the PLC at that bus path; a tty given with --port wins
  // over discovery; without --port the first PLC that opens.
  Link* OpenUsb(const char* suffix) override;
  void Close(Link* link) override;

  const OpenFailure& lastFailure() const { return failure_; }
  // Where USB discovery looks; the real /sys and /dev unless a test says otherwise.
  void UseUsbRoots(std::string sysfsRoot, std::string devRoot) {
    sysfsRoot_ = std::move(sysfsRoot);
    devRoot_ = std::move(devRoot);
  }

 private:
  Link* Opened(Link* link, const std::string& path, bool usb);

  // The wrappers around one link the system opened, outermost last.
  struct Chain {
    Link* opened;
    std::vector<std::unique_ptr<Link>> wrappers;
    Link* Outer() const { return wrappers.back().get(); }
  };

  std::string portPath_;
  const StopRequest& stop_;
  Console& console_;
  std::vector<Chain> chains_;
  Transcript* transcript_;
  OpenFailure failure_;
  std::string sysfsRoot_ = kSysfsRoot;
  std::string devRoot_ = kDevRoot;
};
