/*
 * Opens the operating system's link and builds a wrapper chain around it: StoppableLink innermost,
 * then ExchangeWatch, then a RecordingLink only when a transcript exists. Close undoes the chain
 * by casting each layer back in that exact nesting, so Opened and Close must change together.
 * Failed opens are kept in failure_, and a success clears it.
 */
#include "cli/cli_links.h"

#include <filesystem>
#include <system_error>

#include "cli/process_env.h"
#include "cli/recording_link.h"
#include "cli/stoppable_link.h"
#include "link/os_links.h"

namespace {

// The device behind a path, as the transcript should name it.
std::string RealPath(const std::string& path) {
  std::error_code ec;
  const auto real = std::filesystem::canonical(path, ec);
  // A path that cannot be resolved, such as a missing device, is named as given.
  return ec ? path : real.string();
}

}  // namespace

Link* CliLinks::Opened(Link* link, const std::string& path, bool usb) {
  // Taken first, before the transcript or filesystem calls below can overwrite the operating
  // system's last error.
  const int error = LastOsError();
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

void CliLinks::Close(Link* link) {
  if (link == nullptr) return;
  if (transcript_ != nullptr) {
    // This cast holds only because Opened puts a RecordingLink outermost exactly when transcript_
    // is non-null.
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
