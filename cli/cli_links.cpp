#include "cli/cli_links.h"

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "cli/recording_link.h"
#include "cli/stoppable_link.h"
#include "cli/usb_port.h"
#include "link/os_links.h"

namespace {

// The device behind a path, as the transcript should name it.
std::string RealPath(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  return real ? std::string(real.get()) : path;
}

}  // namespace

Link* CliLinks::Opened(Link* link, const std::string& path, bool usb) {
  const int error = errno;
  if (link == nullptr) {
    failure_ = OpenFailure{true, usb, path, error};
    if (transcript_ != nullptr) {
      transcript_->Event("OPEN-FAILED",
                         (path.empty() ? "USB" : path) + ": " + std::to_string(error));
    }
    return nullptr;
  }
  failure_ = OpenFailure{};
  if (transcript_ != nullptr) {
    const std::string real = RealPath(path);
    transcript_->Event("OPEN", real == path ? path : path + " -> " + real);
  }
  Link* chain = new StoppableLink(link, stop_);
  chain = new ExchangeWatch(chain, watch_, activity_, console_);
  if (transcript_ != nullptr) chain = new RecordingLink(chain, transcript_);
  return chain;
}

Link* CliLinks::OpenCom(const char* portName) {
  const std::string path = portPath_.empty() ? std::string(portName) : portPath_;
  // Nothing new is opened once a stop is asked for.
  if (stop_.requested()) return nullptr;
  return Opened(OpenComLink(path.c_str()), path, false);
}

Link* CliLinks::OpenUsb(const char* suffix) {
  if (stop_.requested()) return nullptr;
  const std::string busPath = UsbBusPath(portPath_);
  if (!portPath_.empty() && busPath.empty()) {
    return Opened(OpenComLink(portPath_.c_str()), portPath_, false);
  }
  std::string opened;
  Link* link = OpenPlcUsbAt(sysfsRoot_, devRoot_, busPath, suffix, nullptr, &opened);
  return Opened(link, opened, true);
}

void CliLinks::Close(Link* link) {
  if (link == nullptr) return;
  if (transcript_ != nullptr) {
    auto* recording = static_cast<RecordingLink*>(link);
    transcript_->Event("CLOSE", "");
    link = recording->inner();
    delete recording;
  }
  auto* watch = static_cast<ExchangeWatch*>(link);
  auto* stoppable = static_cast<StoppableLink*>(watch->inner());
  CloseLink(stoppable->inner());
  delete stoppable;
  delete watch;
}
