/*
 * Utf8CharLength decodes one UTF-8 sequence only to check it. PrintableName walks the text one
 * character at a time with it, escaping what a terminal would obey and copying the rest. Each step
 * advances by the returned length, or by one byte when that length is 0.
 */
#include "cli/text/safe_text.h"

#include <cstdint>
#include <cstdio>

size_t Utf8CharLength(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(at);
  if (lead < 0x80) return 1;
  size_t length;
  uint32_t code;
  uint32_t least;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1Fu, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0Fu, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07u, least = 0x10000;
  } else {
    return 0;
  }
  // `at` must be below text.size(). A sequence that runs past the end counts as invalid.
  if (text.size() - at < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(at + i) & 0x3Fu);
  }
  // E2 82 AC builds 0x2, then 0x82, then 0x20AC, which is at least 0x800, so the length is 3. E0
  // 80 80 decodes to 0 and is rejected as overlong.
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

std::string PrintableName(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const auto escape = [&](uint8_t b) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(b));
    out += hex;
  };
  for (size_t at = 0; at < text.size();) {
    const uint8_t b = static_cast<uint8_t>(text[at]);
    const size_t length = Utf8CharLength(text, at);
    if (length == 0) {
      escape(b);
      ++at;
      continue;
    }
    // C1 controls are two bytes in UTF-8 (C2 80 to C2 9F); a terminal obeys
    // them as it does ESC.
    const bool c1 = length == 2 && b == 0xC2 && static_cast<uint8_t>(text[at + 1]) < 0xA0;
    if (b == '\n') {
      out += "\\n";
    } else if (b == '\r') {
      out += "\\r";
    } else if (b == '\t') {
      out += "\\t";
    } else if (b < 0x20 || b == 0x7F) {
      escape(b);
    } else if (c1) {
      escape(b);
      escape(static_cast<uint8_t>(text[at + 1]));
    } else {
      out.append(text.substr(at, length));
    }
    at += length;
  }
  return out;
}
