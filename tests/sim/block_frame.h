#pragma once
// A second-stage block as the tool sends it, built here on its own: STX, the
// sequence number and its complement, the data, then the CRC high byte first.

#include <cstdint>
#include <string>
#include <vector>

#include "sim/plc/sim_codec.h"

namespace simtest {

inline std::string BlockFrame(uint8_t seq, const std::vector<uint8_t>& data) {
  std::string f = {0x02, static_cast<char>(seq), static_cast<char>(255 - seq)};
  f.append(data.begin(), data.end());
  const uint16_t crc = sim::Crc16Xmodem(data.data(), data.size());
  f.push_back(static_cast<char>(crc >> 8));
  f.push_back(static_cast<char>(crc & 0xFF));
  return f;
}

}  // namespace simtest
