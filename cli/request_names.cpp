/*
 * Names link byte sequences for people. A block or EOT is named by its first byte, printable
 * frames appear as text, register reads appear as D numbers, and anything else appears as hex.
 */
#include "cli/request_names.h"

#include <cstdio>
#include <cstdlib>

#include "protocol/constants.h"

std::string AsciiText(const uint8_t* data, uint32_t count) {
  uint32_t end = count;
  // The closing CR LF is dropped before the printable test, so "VERSION\r\n" yields "VERSION",
  // while a lone CR LF yields empty.
  if (end >= 2 && data[end - 2] == '\r' && data[end - 1] == '\n') end -= 2;
  if (end == 0) return {};
  for (uint32_t i = 0; i < end; ++i) {
    if (data[i] < 0x20 || data[i] > 0x7E) return {};
  }
  return std::string(reinterpret_cast<const char*>(data), end);
}

std::string RequestName(const uint8_t* data, uint32_t count) {
  if (count == 0) return "nothing";
  if (data[0] == plc::kStx) return "block";
  if (count == 1 && data[0] == plc::kEot) return "EOT";
  const std::string text = AsciiText(data, count);
  // ":00 03 AAAA 0001 LRC": a register read; D0 sits at the register base.
  if (text.size() == 15 && text.rfind(":0003", 0) == 0) {
    // Characters 5 to 8 hold the hex address. An address below the register base falls through to
    // the plain text.
    const unsigned long address = std::strtoul(text.substr(5, 4).c_str(), nullptr, 16);
    if (address >= plc::kRegisterBase)
      return "read D" + std::to_string(address - plc::kRegisterBase);
  }
  if (!text.empty()) return text;
  char hex[4];
  std::string out;
  // Shows at most the first eight bytes.
  for (uint32_t i = 0; i < count && i < 8; ++i) {
    std::snprintf(hex, sizeof hex, i == 0 ? "%02X" : " %02X", data[i]);
    out += hex;
  }
  return out;
}
