#pragma once
// --verbose: every request and reply as it passes, in readable form (the
// text of a frame, or its first bytes in hex). The bytes are shown as they
// are; what each exchange was for comes from the core's reports.

#include <string>

#include "cli/output/console.h"
#include "link/forwarding_link.h"

class VerboseLink final : public ForwardingLink {
 public:
  VerboseLink(InnerLink inner, Console& console)
      : ForwardingLink(std::move(inner)), console_(console) {}

  uint32_t Write(const uint8_t* data, uint32_t count) override;
  uint32_t Read(uint8_t* buffer, uint32_t count) override;

  // "ERASE", ":006401590141" (CR LF left off), or "02 01 FE 4F ..." for bytes
  // that are not all text.
  static std::string Readable(const uint8_t* data, uint32_t count);

 private:
  Console& console_;
};
