#pragma once
// The word that names the phase held in `flashStatus`, as the window, the
// console and the JSON events all show it.

#include <cstdint>

// "Idle", "Erasing" or "Programming" for 0, 1 or 2; null for any other value,
// so each front end decides what an unknown phase shows.
const char* FlashStatusWord(int32_t status);
