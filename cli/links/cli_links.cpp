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
  return ec ? path : real.string();
}

}  // namespace

Link* CliLinks::Opened(Link* link, const std::string& path, bool usb) {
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
  Chain chain{link, {}};
  chain.wrappers.push_back(std::make_unique<StoppableLink>(link, stop_));
  if (console_.verbosity() == Verbosity::Verbose) {
    chain.wrappers.push_back(std::make_unique<VerboseLink>(chain.Outer(), console_));
  }
  if (transcript_ != nullptr) {
    chain.wrappers.push_back(std::make_unique<RecordingLink>(chain.Outer(), transcript_));
  }
  chains_.push_back(std::move(chain));
  return chains_.back().Outer();
}

Link* CliLinks::OpenCom(const char* portName) {
  const std::string path = portPath_.empty() ? std::string(portName) : portPath_;
  // Nothing new is opened once a stop is asked for.
  if (stop_.requested()) return nullptr;
  return Opened(OpenComLink(path.c_str()), path, false);
}

void CliLinks::Close(Link* link) {
  if (link == nullptr) return;
  for (auto it = chains_.begin(); it != chains_.end(); ++it) {
    if (it->Outer() != link) continue;
    if (transcript_ != nullptr) transcript_->Event("CLOSE", "");
    CloseLink(it->opened);
    chains_.erase(it);
    return;
  }
}

CliLinks::~CliLinks() {
  for (Chain& chain : chains_) CloseLink(chain.opened);
}
