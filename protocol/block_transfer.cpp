#include "protocol/block_transfer.h"

#include <cstring>

#include "catalogue/catalogue.h"
#include "catalogue/model_traits.h"
#include "catalogue/shared_state.h"
#include "link/exchange.h"
#include "link/link.h"
#include "protocol/ack_exchange.h"
#include "protocol/constants.h"
#include "protocol/image_span.h"

namespace {

constexpr uint32_t kFrameOverhead = 5;  // STX, s, 255 - s, CRC high, CRC low

}  // namespace

int32_t BlockSize() { return SelectedTraits().blockSize; }

int32_t FileRead(uint8_t* destination, int32_t count) {
  if (count <= 0) return 0;
  const auto wanted = static_cast<size_t>(count);
  size_t available = 0;
  if (fin != nullptr && finEnd != nullptr && finEnd > fin) {
    available = static_cast<size_t>(finEnd - fin);
  }
  const size_t copied = wanted < available ? wanted : available;
  if (copied > 0) {
    std::memcpy(destination, fin, copied);
    fin += copied;
  }
  std::memset(destination + copied, 0, wanted - copied);
  return static_cast<int32_t>(copied);
}

uint8_t SendFW(Link* link) {
  const uint32_t length = fileLength;
  // Nothing to send is no update: refused before a single byte goes out.
  if (length < ImageMinimumFor(SelectedModelName())) return kCommandFailed;

  LinkSetTimeouts(link, CommandTimeouts(plc::kReadConstantMs));
  const int32_t blockSize = BlockSize();
  const uint32_t payload = PayloadLength(length);
  const auto unit = static_cast<uint32_t>(blockSize);
  const auto blockCount = static_cast<int32_t>(payload / unit + (payload % unit != 0 ? 1 : 0));
  const auto remainder = static_cast<int32_t>(payload % unit);

  EnterPhase(2);
  uint8_t sequence = 1;
  int32_t acknowledged = 0;

  uint8_t frame[kLargestBlock + kFrameOverhead] = {};
  const uint32_t frameLength = unit + kFrameOverhead;
  uint8_t* const data = frame + 3;
  for (int32_t block = 0; block < blockCount; ++block) {
    frame[0] = plc::kStx;
    frame[1] = sequence;
    frame[2] = static_cast<uint8_t>(255 - sequence);
    const int32_t wanted = block >= blockCount - 1 && remainder != 0 ? remainder : blockSize;
    // A length beyond the image's end would send zeros the image does not
    // hold: the transfer fails rather than end in a false success.
    if (FileRead(data, wanted) != wanted) return kCommandFailed;
    if (wanted < blockSize) {
      std::memset(data + wanted, plc::kBlockFill, static_cast<size_t>(blockSize - wanted));
    }
    const int crc = CRC(data, blockSize);
    data[blockSize] = static_cast<uint8_t>((crc >> 8) & 0xFF);
    data[blockSize + 1] = static_cast<uint8_t>(crc & 0xFF);

    errCounter = 0;
    switch (ExchangeForAck(link, frame, frameLength, AckOptions{.flashErrorStops = true})) {
      case ExchangeResult::Accepted:
        break;
      case ExchangeResult::Stopped:
        return plc::kFlashWriteError;
      case ExchangeResult::Failed:
      case ExchangeResult::Interrupted:
        return kCommandFailed;
    }
    ++sequence;
    ++acknowledged;
    SetProgress(static_cast<int32_t>(static_cast<int64_t>(acknowledged) * 100 / (blockCount + 1)));
  }

  errCounter = 0;
  // Only ACK ends the transfer; a 0x16 to EOT is an ordinary bad reply.
  if (SendEot(link, Command::FinalEot) != ExchangeResult::Accepted) return kCommandFailed;
  // An acknowledgement taken while a reply was still owed may have been that
  // reply: a byte that comes now means every answer since was one late.
  if (!ReplyDebtSettled(link)) return kCommandFailed;
  SetProgress(100);
  errCounter = 0;
  return 0;
}
