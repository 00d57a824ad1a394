/*
 * Maps the flashStatus phase number to its display word, range-checked so that an unknown phase
 * gives null.
 */
#include "catalogue/status_word.h"

#include <iterator>

namespace {

// Indexed by flashStatus.
constexpr const char* kStatusWords[] = {"Idle", "Erasing", "Programming"};

}  // namespace

const char* FlashStatusWord(int32_t status) {
  if (status < 0 || status >= static_cast<int32_t>(std::size(kStatusWords))) return nullptr;
  return kStatusWords[status];
}
