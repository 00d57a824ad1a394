#pragma once
// A link that passes every call, and its result, to the link it wraps: the base
// of the links that watch or change a few calls on their way. A call added to
// the seam is forwarded here once, so no wrapper can quietly swallow it.

#include "link/link.h"

class ForwardingLink : public Link {
 public:
  explicit ForwardingLink(Link* inner) : inner_(inner) {}
  Link* inner() const { return inner_; }

  uint32_t Write(const uint8_t* data, uint32_t count) override {
    return inner_->Write(data, count);
  }
  uint32_t Read(uint8_t* buffer, uint32_t count) override { return inner_->Read(buffer, count); }
  void SetTimeouts(const LinkTimeouts& timeouts) override { inner_->SetTimeouts(timeouts); }
  void ApplyLineSettings(LineSettings settings) override { inner_->ApplyLineSettings(settings); }
  void Purge() override { inner_->Purge(); }
  uint64_t NowMicros() const override { return inner_->NowMicros(); }
  int LostError() const override { return inner_->LostError(); }

 private:
  Link* inner_;
};
