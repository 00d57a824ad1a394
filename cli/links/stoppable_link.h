#pragma once
// The link as plcburn hands it to the worker, so that a stop is not kept
// waiting: once a stop is requested no request goes out and no reply is waited
// for, and the core (which asks the run listener) ends the run as interrupted
// within a second, closing the link on its way. A read that must wait does so
// in short slices, so a stop also ends a wait for a PLC that does not answer;
// it ends at once on a device the system says is gone.

#include "cli/os/stop_request.h"
#include "link/forwarding_link.h"

class StoppableLink final : public ForwardingLink {
 public:
  StoppableLink(InnerLink inner, const StopRequest& stop)
      : ForwardingLink(std::move(inner)), stop_(stop) {}

  uint32_t Write(const uint8_t* data, uint32_t count) override;
  uint32_t Read(uint8_t* buffer, uint32_t count) override;
  void SetTimeouts(const LinkTimeouts& timeouts) override;

  // The longest a stop waits for a read in progress.
  static constexpr uint32_t kSliceMs = 100;

 private:
  void SetInnerReadConstant(uint32_t ms);

  const StopRequest& stop_;
  LinkTimeouts timeouts_ = CommandTimeouts(3000);
  LinkTimeouts innerTimeouts_ = CommandTimeouts(3000);
};
