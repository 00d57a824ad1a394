#pragma once
// SHA-256 (FIPS 180-4), to name the image in --version, the header and the
// transcript, so that a technician can compare it with the vendor's file.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

class Sha256 {
 public:
  Sha256();
  void Update(const uint8_t* data, size_t length);
  // Lower-case hex of the digest; the object is spent afterwards.
  std::string FinishHex();

 private:
  void Compress(const uint8_t* block);
  std::array<uint32_t, 8> state_;
  std::array<uint8_t, 64> buffer_{};
  size_t buffered_ = 0;
  uint64_t totalBytes_ = 0;
};

// Lower-case hex digest of `length` bytes.
std::string Sha256Hex(const uint8_t* data, uint64_t length);
