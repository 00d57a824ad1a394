#pragma once
// The bootloader's one-byte answer: ACK accepts; anything else, or nothing, is
// a bad reply and the request goes out again.

#include <cstdint>

#include "link/exchange.h"

class Link;

// Every second-stage command's result when it fails. The worker tests only
// for zero; it is not the PLC's 0x16 (plc::kFlashWriteError), which SendFW
// returns for a block the PLC cannot write.
inline constexpr uint8_t kCommandFailed = 0x10;

struct AckOptions {
  Command command = Command::Block;
  uint8_t maxFailures = 6;
  // A block the PLC cannot program: no further attempt (0x16 to anything else
  // is an ordinary bad reply).
  bool flashErrorStops = false;
};

ExchangeResult ExchangeForAck(Link* link, const uint8_t* request, uint32_t length,
                              AckOptions options = {});

// The EOT that ends the erase sequence and the transfer: the full six-and-six
// discipline for every model.
ExchangeResult SendEot(Link* link, Command command);
