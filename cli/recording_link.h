#pragma once
// A link that writes every byte sent and received, and what the worker did to
// the link, into the transcript; for --transcript.

#include "cli/transcript.h"
#include "link/link.h"

class RecordingLink final : public Link {
 public:
  RecordingLink(Link* inner, Transcript* transcript) : inner_(inner), transcript_(transcript) {}
  Link* inner() const { return inner_; }

  uint32_t Write(const uint8_t* data, uint32_t count) override;
  uint32_t Read(uint8_t* buffer, uint32_t count) override;
  void SetTimeouts(const LinkTimeouts& timeouts) override;
  void ApplyLineSettings(LineSettings settings) override;
  void Purge() override;

 private:
  Link* inner_;
  Transcript* transcript_;
};
