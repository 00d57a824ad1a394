/*
 * Opens the system's link for a COM or USB port and wraps it. A StoppableLink is always innermost,
 * a VerboseLink follows under --verbose, and a RecordingLink is outermost when there is a
 * transcript. Each attempt sets failure_, and the outer wrapper stays in open_ until Close erases
 * it.
 */
#include "cli/links/cli_links.h"

#include <filesystem>
#include <system_error>

#include "cli/links/recording_link.h"
#include "cli/links/stoppable_link.h"
#include "cli/links/verbose_link.h"
#include "cli/os/process_env.h"
#include "link/os_links.h"

namespace {

// The device behind a path, as the transcript should name it.
std::string RealPath(const std::string& path) {
  std::error_code ec;
  const auto real = std::filesystem::canonical(path, ec);
  // When the path cannot be resolved, the given path is kept as it is.
  return ec ? path : real.string();
}

}  // namespace

Link* CliLinks::Opened(Link* link, const std::string& path, bool usb) {
  // The system error is read first, before writing to the transcript can change it.
  const int error = LastOsError();
  if (link == nullptr) {
    failure_ = OpenFailure{true, usb, path, error};
    if (transcript_ != nullptr) {
      transcript_->Event("OPEN-FAILED",
                         (path.empty() ? "USB" : path) + ": " + std::to_string(error));
    }
    return nullptr;
  }
  // A successful open clears the failure left by an earlier attempt.
  failure_ = OpenFailure{};
  if (transcript_ != nullptr) {
    const std::string real = RealPath(path);
    transcript_->Event("OPEN", real == path ? path : path + " -> " + real);
  }
  OwnedLink outer = WrapLink<StoppableLink>(OwnedLink(link, CloseLink), stop_);
  if (console_.verbosity() == Verbosity::Verbose) {
    outer = WrapLink<VerboseLink>(std::move(outer), console_);
  }
  if (transcript_ != nullptr) outer = WrapLink<RecordingLink>(std::move(outer), transcript_);
  open_.push_back(std::move(outer));
  // The returned pointer stays valid until Close finds and erases this entry.
  return open_.back().get();
}

Link* CliLinks::OpenCom(const char* portName) {
  const std::string path = portPath_.empty() ? std::string(portName) : portPath_;
  // Nothing new is opened once a stop is asked for.
  if (stop_.requested()) return nullptr;
  return Opened(OpenComLink(path.c_str()), path, false);
}

void CliLinks::Close(Link* link) {
  // A null link, or one not in open_, is ignored.
  if (link == nullptr) return;
  for (auto it = open_.begin(); it != open_.end(); ++it) {
    if (it->get() != link) continue;
    if (transcript_ != nullptr) transcript_->Event("CLOSE", "");
    open_.erase(it);
    return;
  }
}
