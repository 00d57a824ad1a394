#pragma once
// Watches the exchanges as they pass, for the person and for the end of an
// interrupted run: a request sent again after a reply that did not come
// ("no answer to VERSION, attempt 3 of 6"), every exchange in readable form
// with --verbose, whether the flash erase has begun, and the bytes sent while
// programming for the transfer rate.

#include <atomic>
#include <string>
#include <vector>

#include "cli/console.h"
#include "link/forwarding_link.h"

// What the watch reports while the run goes on; the progress display.
class ActivityListener {
 public:
  virtual ~ActivityListener() = default;
  virtual void ShowActivity(const std::string& text) = 0;
  virtual void ClearActivity() = 0;
};

// Shared by every link of one run (the link is opened again after a replug).
struct RunWatch {
  std::atomic<bool> eraseBegun{false};
  std::atomic<uint64_t> programmingBytes{0};
};

class ExchangeWatch final : public ForwardingLink {
 public:
  ExchangeWatch(Link* inner, RunWatch& run, ActivityListener& activity, Console& console)
      : ForwardingLink(inner), run_(run), activity_(activity), console_(console) {}

  uint32_t Write(const uint8_t* data, uint32_t count) override;
  uint32_t Read(uint8_t* buffer, uint32_t count) override;
  void SetTimeouts(const LinkTimeouts& timeouts) override;

 private:
  RunWatch& run_;
  ActivityListener& activity_;
  Console& console_;
  bool probing_ = false;  // the probes before the handshake: sent 5 times, answers not judged
  std::vector<uint8_t> lastRequest_;
  std::string lastName_;
  uint32_t lastAsked_ = 0;
  uint32_t lastGot_ = 0;
};
