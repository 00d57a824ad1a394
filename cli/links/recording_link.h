#pragma once
// A link that writes every byte sent and received, and what the worker did to
// the link, into the transcript; for --transcript.

#include "cli/output/transcript.h"
#include "link/forwarding_link.h"

class RecordingLink final : public ForwardingLink {
 public:
  RecordingLink(InnerLink inner, Transcript* transcript)
      : ForwardingLink(std::move(inner)), transcript_(transcript) {}

  uint32_t Write(const uint8_t* data, uint32_t count) override;
  uint32_t Read(uint8_t* buffer, uint32_t count) override;
  void SetTimeouts(const LinkTimeouts& timeouts) override;
  void ApplyLineSettings(LineSettings settings) override;
  void Purge() override;

 private:
  Transcript* transcript_;
};
