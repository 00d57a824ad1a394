/*
 * Runs the bootloader's commands that come before the image. Each command sends a bare ASCII word
 * through Exchange or ExchangeForAck and judges the raw reply in a callback that returns a
 * Verdict. Every command first sets the link timeouts from plc::kReadConstantMs, and a passing
 * reply resets the shared errCounter. The identifier check compares against selectedPLCID and the
 * selected model's traits. SendErase_B refuses an image below ImageMinimumFor, sends EraseCount
 * ERASE words and then an EOT, and SendUpdate switches the line to the fast settings once UPDATE
 * is acknowledged. The uint8_t commands return 0 or kCommandFailed.
 */
#include "protocol/bootloader_commands.h"

#include "catalogue/catalogue.h"
#include "catalogue/model_traits.h"
#include "catalogue/shared_state.h"
#include "link/exchange.h"
#include "link/link.h"
#include "protocol/ack_exchange.h"
#include "protocol/constants.h"
#include "protocol/image_span.h"

namespace {

// LengthOf takes the array size and these arrays are not string literals, so no trailing NUL goes
// out with a word.
constexpr uint8_t kId[] = {'I', 'D'};
constexpr uint8_t kVersion[] = {'V', 'E', 'R', 'S', 'I', 'O', 'N'};
constexpr uint8_t kErase[] = {'E', 'R', 'A', 'S', 'E'};
constexpr uint8_t kUpdate[] = {'U', 'P', 'D', 'A', 'T', 'E'};

// An acknowledged ID or VERSION reply is three raw bytes: the ACK, then two data bytes.
constexpr uint32_t kIdReplyLength = 3;

template <size_t N>
constexpr uint32_t LengthOf(const uint8_t (&)[N]) {
  return static_cast<uint32_t>(N);
}

// Rounds up. CeilDiv(5000, 4096) is 1 + 1 = 2 and CeilDiv(8192, 4096) is exactly 2. The unit must
// not be 0.
uint32_t CeilDiv(uint32_t value, uint32_t unit) {
  return value / unit + (value % unit != 0 ? 1 : 0);
}

}  // namespace

// Passes nullptr, so the callback records nothing.
uint8_t CheckID_B(Link* link) { return CheckID_B(link, nullptr); }

uint8_t CheckID_B(Link* link, ReportedId* seen) {
  LinkSetTimeouts(link, CommandTimeouts(plc::kReadConstantMs));
  const uint16_t expected = selectedPLCID;
  const ModelTraits& traits = SelectedTraits();
  const bool usb = traits.link == LinkKind::Usb;
  uint8_t reply[kIdReplyLength] = {};
  const ExchangeResult result =
      Exchange(link, kId, LengthOf(kId), reply, kIdReplyLength, [&](uint32_t countRead) {
        if (countRead != kIdReplyLength || reply[0] != plc::kAck) return Verdict::BadReply;
        // The identifier is high byte first: reply bytes 0x12, 0x34 give 0x1234.
        const auto id = static_cast<uint16_t>(reply[1] * 256 + reply[2]);
        // This is written before the identifier is compared, so a mismatching but acknowledged
        // reply is still reported.
        if (seen != nullptr) *seen = {true, id};
        // There are three paths. A USB link needs an exact match. A model with alsoAcceptedId
        // takes either value. Any other COM model is matched with the top bit cleared, so an
        // expected 0x8123 accepts a reported 0x0123.
        if (usb) {
          if (id != expected) return Verdict::BadReply;
          errCounter = 0;
          return Verdict::Accept;
        }
        // A model with a second identifier: on this path errCounter keeps the
        // count set before the read.
        if (traits.alsoAcceptedId)
          return id == expected || id == *traits.alsoAcceptedId ? Verdict::Accept
                                                                : Verdict::BadReply;
        // COM bootloaders report the identifier without its top bit.
        if (id != (expected & 0x7FFF)) return Verdict::BadReply;
        errCounter = 0;
        return Verdict::Accept;
      },
      ExchangeOptions{.command = Command::BootId});
  // Every result other than Accepted, whatever its cause, becomes kCommandFailed.
  return result == ExchangeResult::Accepted ? 0 : kCommandFailed;
}

uint8_t read_fu_version_B() {
  // Uses the global hSerial rather than a passed link.
  Link* const link = hSerial;
  LinkSetTimeouts(link, CommandTimeouts(plc::kReadConstantMs));
  uint8_t reply[kIdReplyLength] = {};
  const ExchangeResult result =
      Exchange(link, kVersion, LengthOf(kVersion), reply, kIdReplyLength, [&](uint32_t countRead) {
        return countRead == kIdReplyLength && reply[0] == plc::kAck ? Verdict::Accept
                                                                    : Verdict::BadReply;
      },
      ExchangeOptions{.command = Command::BootVersion});
  // On success the two data bytes are packed as A*16 + B/16 in a uint8_t, which drops the high
  // nibble of A. For example, A=0x01 and B=0x20 give 0x10 + 2 = 0x12.
  if (result != ExchangeResult::Accepted) return kCommandFailed;
  // Low nibble of A is the major number, high nibble of B the minor one.
  KQ_fu_version = static_cast<uint8_t>(reply[1] * 16 + reply[2] / 16);
  errCounter = 0;
  return 0;
}

uint16_t EraseCount(uint32_t length) {
  const ModelTraits& traits = SelectedTraits();
  const uint32_t unit = traits.eraseUnit;
  uint32_t count = 0;
  switch (traits.eraseCount) {
    case EraseCountRule::UnitsPlusOne:
      // This always counts one unit more than the whole units: 8192 bytes in 4096-byte units give
      // 3, and 5000 give 2.
      count = length / unit + 1;
      break;
    case EraseCountRule::UnitsCoveringImage:
      count = CeilDiv(length, unit);
      break;
    case EraseCountRule::UnitsCoveringPayload:
      // Only the part that is sent is erased.
      count = CeilDiv(PayloadLength(length), unit);
      break;
    case EraseCountRule::FixedFour:
      count = 4;
      break;
  }
  return static_cast<uint16_t>(count);
}

uint8_t SendErase_B(Link* link) {
  const uint32_t length = fileLength;
  const bool sector = SelectedTraits().sectorFlash;
  // An image the model cannot take is refused before anything is erased.
  if (length < ImageMinimumFor(SelectedModelName())) return kCommandFailed;

  LinkSetTimeouts(link, CommandTimeouts(plc::kReadConstantMs));
  const uint16_t count = EraseCount(length);
  EnterPhase(1);
  // When EraseCount gives 0, the loop is skipped and only the EOT goes out.
  for (uint16_t k = 0; k < count; ++k) {
    // A sector model gets one attempt per ERASE; the EOT below gets the full six.
    const uint8_t maxFailures = sector ? 1 : 6;
    if (ExchangeForAck(link, kErase, LengthOf(kErase), AckOptions{.command = Command::BootErase, .maxFailures = maxFailures}) !=
        ExchangeResult::Accepted) {
      return kCommandFailed;
    }
    errCounter = 0;
    // The product is taken in uint32_t. With count 4 the progress goes 0, 25, 50, 75, and 100 only
    // after the EOT is acknowledged.
    SetProgress(static_cast<int32_t>(static_cast<uint32_t>(k) * 100u / count));
  }
  if (SendEot(link, Command::EraseEot) != ExchangeResult::Accepted) return kCommandFailed;
  errCounter = 0;
  SetProgress(100);
  return 0;
}

uint8_t SendUpdate(Link* link) {
  LinkSetTimeouts(link, CommandTimeouts(plc::kReadConstantMs));
  // UPDATE is a single acknowledged exchange with the default AckOptions failure limit.
  if (ExchangeForAck(link, kUpdate, LengthOf(kUpdate), AckOptions{.command = Command::Update}) != ExchangeResult::Accepted) {
    return kCommandFailed;
  }
  // The line settings change only after the ACK, so a refused UPDATE leaves the line as it was.
  LinkApplyLineSettings(link, LineSettings::Fast);
  errCounter = 0;
  return 0;
}
