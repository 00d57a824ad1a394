/*
 * Strips one trailing CR LF, then returns the rest only if every remaining byte is in 0x20 to
 * 0x7E.
 */
#include "cli/text/ascii_text.h"

std::string AsciiText(const uint8_t* data, uint32_t count) {
  uint32_t end = count;
  if (end >= 2 && data[end - 2] == '\r' && data[end - 1] == '\n') end -= 2;
  if (end == 0) return {};
  for (uint32_t i = 0; i < end; ++i) {
    if (data[i] < 0x20 || data[i] > 0x7E) return {};
  }
  return std::string(reinterpret_cast<const char*>(data), end);
}
