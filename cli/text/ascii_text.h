#pragma once
// Frames and bootloader words as the text they are, for people reading a
// transcript or --verbose: the bytes without a trailing CR LF when all are
// printable ASCII, else nothing.

#include <cstdint>
#include <string>

std::string AsciiText(const uint8_t* data, uint32_t count);
