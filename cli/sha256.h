#pragma once
// SHA-256 (FIPS 180-4), to name the built-in image in --version and the
// transcript so that a technician can compare it with the vendor's file.

#include <cstdint>
#include <string>

// Lower-case hex digest of `length` bytes.
std::string Sha256Hex(const uint8_t* data, uint64_t length);
