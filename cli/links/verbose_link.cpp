/*
 * Shows each write and read on the console as one detail line, after the inner link has done it.
 * Readable turns the bytes into text when they all are text, and otherwise into hex.
 */
#include "cli/links/verbose_link.h"

#include <cstdio>

#include "cli/text/ascii_text.h"
#include "protocol/constants.h"

std::string VerboseLink::Readable(const uint8_t* data, uint32_t count) {
  // A read that got nothing is shown as "nothing" rather than as an empty line.
  if (count == 0) return "nothing";
  const std::string text = AsciiText(data, count);
  if (!text.empty()) return text;
  std::string hex;
  char byte[4];
  // At most 16 bytes are shown in hex: 20 bytes show the first 16 and then "...".
  for (uint32_t i = 0; i < count && i < 16; ++i) {
    std::snprintf(byte, sizeof byte, i == 0 ? "%02X" : " %02X", data[i]);
    hex += byte;
  }
  if (count > 16) hex += " ...";
  // A lone ACK or NAK byte also gets its name.
  if (count == 1 && data[0] == plc::kAck) hex += " (ACK)";
  if (count == 1 && data[0] == plc::kNak) hex += " (NAK)";
  return hex;
}

uint32_t VerboseLink::Write(const uint8_t* data, uint32_t count) {
  const uint32_t written = inner()->Write(data, count);
  std::string line = "  -> " + Readable(data, count);
  // A short write shows how much went out, for example "(60 of 64 bytes written)".
  if (written != count) {
    line += " (" + std::to_string(written) + " of " + std::to_string(count) + " bytes written)";
  }
  console_.Detail(line);
  return written;
}

uint32_t VerboseLink::Read(uint8_t* buffer, uint32_t count) {
  const uint32_t got = inner()->Read(buffer, count);
  std::string line = "  <- " + Readable(buffer, got);
  // A short read shows how much came, for example "(3 of 8 bytes)".
  if (got != count) line += " (" + std::to_string(got) + " of " + std::to_string(count) + " bytes)";
  console_.Detail(line);
  return got;
}
