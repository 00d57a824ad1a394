#include "cli/text/json_text.h"

#include <cstdint>
#include <cstdio>

#include "cli/text/safe_text.h"

std::string JsonQuoted(std::string_view text) {
  std::string out = "\"";
  for (size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    const size_t length = Utf8CharLength(text, at);
    if (length == 0) {
      // JSON must be UTF-8: a stray byte is written as the character of the
      // same number, which ParseFlatJson gives back as that byte.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(static_cast<uint8_t>(c)));
      out += escaped;
      continue;
    }
    // A valid multibyte character is copied whole, and the loop skips its continuation bytes:
    // U+00E9 stays as the two raw bytes C3 A9.
    if (length > 1) {
      out.append(text.substr(at, length));
      at += length - 1;
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

namespace {

// Each reading method leaves at_ just past what it consumed. A failed one may still have moved it,
// which is why every failure ends the parse.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  void SkipSpace() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t')) ++at_;
  }
  bool Take(char c) {
    SkipSpace();
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  bool AtEnd() {
    SkipSpace();
    return at_ == text_.size();
  }

  // Reads from the opening quote through the closing one, undoing escapes. Raw bytes in between
  // are kept as they are. An unclosed string, or a backslash at the very end, gives nothing.
  std::optional<std::string> String() {
    if (!Take('"')) return std::nullopt;
    std::string out;
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"') return out;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= text_.size()) return std::nullopt;
      const char e = text_[at_++];
      switch (e) {
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          if (at_ + 4 > text_.size()) return std::nullopt;
          unsigned code = 0;
          for (int i = 0; i < 4; ++i) {
            const char h = text_[at_++];
            code <<= 4;
            if (h >= '0' && h <= '9') {
              code |= static_cast<unsigned>(h - '0');
            } else if (h >= 'a' && h <= 'f') {
              code |= static_cast<unsigned>(h - 'a' + 10);
            } else if (h >= 'A' && h <= 'F') {
              code |= static_cast<unsigned>(h - 'A' + 10);
            } else {
              return std::nullopt;
            }
          }
          // We write \u00XX only for control characters and for bytes that
          // are no UTF-8; either way the byte itself.
          if (code > 0xFF) return std::nullopt;
          out += static_cast<char>(code);
          break;
        }
        default:
          out += e;  // \" \\ \/
      }
    }
    return std::nullopt;
  }

  // Takes the longest run of sign, point, exponent and digit characters and keeps it as text,
  // never converting it.
  std::optional<std::string> Number() {
    SkipSpace();
    const size_t start = at_;
    while (at_ < text_.size() &&
           (std::string_view("+-.eE0123456789").find(text_[at_]) != std::string_view::npos)) {
      ++at_;
    }
    if (at_ == start) return std::nullopt;
    return std::string(text_.substr(start, at_ - start));
  }

  std::optional<std::string> Value() {
    SkipSpace();
    if (at_ < text_.size() && text_[at_] == '"') return String();
    for (std::string_view word : {"true", "false", "null"}) {
      // A word matches as a prefix, so "trueX" takes true here and then fails in ParseFlatJson,
      // which finds no comma or closing brace after it.
      if (text_.substr(at_, word.size()) == word) {
        at_ += word.size();
        return std::string(word);
      }
    }
    return Number();
  }

 private:
  std::string_view text_;
  size_t at_ = 0;
};

}  // namespace

std::optional<std::map<std::string, std::string>> ParseFlatJson(std::string_view line) {
  Reader reader(line);
  std::map<std::string, std::string> members;
  if (!reader.Take('{')) return std::nullopt;
  // An empty object is accepted only when nothing but spaces or tabs follows it.
  if (reader.Take('}')) return reader.AtEnd() ? std::optional(members) : std::nullopt;
  do {
    auto name = reader.String();
    if (!name || !reader.Take(':')) return std::nullopt;
    auto value = reader.Value();
    if (!value) return std::nullopt;
    // A repeated name keeps its last value: {"a":1,"a":2} gives a = 2.
    members[*name] = *value;
  } while (reader.Take(','));
  if (!reader.Take('}') || !reader.AtEnd()) return std::nullopt;
  return members;
}

// Appended piece by piece: g++ 12 at -O3 for i686 sees a false overlap in the
// chained concatenation (-Wrestrict).
std::string JsonMember(std::string_view name, const std::string& json) {
  // With name port and json "COM3", the result is ,"port":"COM3". The json is appended as given.
  std::string member = ",";
  member += JsonQuoted(name);
  member += ':';
  member += json;
  return member;
}
