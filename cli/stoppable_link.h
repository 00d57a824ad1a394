#pragma once
// The link as plcburn hands it to the worker, so that an interruption reaches
// the core without the core knowing of it: once a stop is requested no request
// goes out and no reply is waited for; every exchange then fails at once and
// the worker runs to its own end within a second, closing the link on its way.
// A read that must wait does so in short slices, so a stop also ends a wait
// for a PLC that does not answer.

#include "cli/stop_request.h"
#include "link/link.h"

class StoppableLink final : public Link {
 public:
  StoppableLink(Link* inner, const StopRequest& stop) : inner_(inner), stop_(stop) {}
  Link* inner() const { return inner_; }

  uint32_t Write(const uint8_t* data, uint32_t count) override;
  uint32_t Read(uint8_t* buffer, uint32_t count) override;
  void SetTimeouts(const LinkTimeouts& timeouts) override;
  void ApplyLineSettings(LineSettings settings) override { inner_->ApplyLineSettings(settings); }
  void Purge() override { inner_->Purge(); }

  // The longest a stop waits for a read in progress.
  static constexpr uint32_t kSliceMs = 100;

 private:
  void SetInnerReadConstant(uint32_t ms);

  Link* inner_;
  const StopRequest& stop_;
  LinkTimeouts timeouts_ = CommandTimeouts(3000);
  LinkTimeouts innerTimeouts_ = CommandTimeouts(3000);
};
