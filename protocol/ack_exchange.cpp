/*
 * Sends a request and reads a one-byte reply through Exchange: ACK accepts, the flash-write error
 * stops only when the options ask, and anything else, including a short read, is a bad reply that
 * Exchange retries.
 */
#include "protocol/ack_exchange.h"

#include "link/link.h"
#include "protocol/constants.h"

ExchangeResult ExchangeForAck(Link* link, const uint8_t* request, uint32_t length,
                              AckOptions options) {
  constexpr uint32_t kAckReplyLength = 1;
  uint8_t reply[kAckReplyLength] = {};
  return Exchange(
      link, request, length, reply, kAckReplyLength,
      [&](uint32_t countRead) {
        if (countRead != kAckReplyLength) return Verdict::BadReply;
        if (reply[0] == plc::kAck) return Verdict::Accept;
        if (options.flashErrorStops && reply[0] == plc::kFlashWriteError) return Verdict::Stop;
        return Verdict::BadReply;
      },
      ExchangeOptions{.command = options.command, .maxFailures = options.maxFailures});
}

ExchangeResult SendEot(Link* link, Command command) {
  // flashErrorStops stays false here.
  const uint8_t eot[] = {plc::kEot};
  return ExchangeForAck(link, eot, sizeof eot, AckOptions{.command = command});
}
