#include "cli/text/terminal_line.h"

#include <cstdint>

namespace {

// What a terminal of unknown size most likely is, and the narrowest in use.
constexpr int kFallbackColumns = 80;

bool StartsCharacter(char byte) { return (static_cast<uint8_t>(byte) & 0xC0) != 0x80; }

}  // namespace

size_t LineRoom(int columns) {
  if (columns <= 0) columns = kFallbackColumns;
  return static_cast<size_t>(columns - 1);
}

size_t DisplayColumns(std::string_view text) {
  size_t columns = 0;
  for (char byte : text) columns += StartsCharacter(byte) ? 1 : 0;
  return columns;
}

std::string CutToColumns(std::string_view text, size_t room) {
  size_t columns = 0;
  for (size_t at = 0; at < text.size(); ++at) {
    if (!StartsCharacter(text[at])) continue;
    if (columns == room) return std::string(text.substr(0, at));
    ++columns;
  }
  return std::string(text);
}

std::string FitHeadAndTail(std::string_view head, std::string_view tail, size_t room) {
  const size_t tailColumns = DisplayColumns(tail);
  if (DisplayColumns(head) + tailColumns <= room) return std::string(head) + std::string(tail);
  if (tailColumns >= room) return CutToColumns(std::string(head) + std::string(tail), room);
  std::string kept = CutToColumns(head, room - tailColumns);
  // The head ends at a whole word: half a number would read as another number.
  if (head[kept.size()] != ' ') {
    const size_t space = kept.rfind(' ');
    if (space != std::string::npos) kept.resize(space);
  }
  const size_t last = kept.find_last_not_of(' ');
  kept.resize(last == std::string::npos ? 0 : last + 1);
  return kept + std::string(tail);
}
