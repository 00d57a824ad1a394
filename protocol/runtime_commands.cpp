/*
 * Speaks the first-stage protocol. Each request is a fixed ASCII frame, picked between its
 * standard and Aio forms by the selected model's traits. It is sent through Exchange with the
 * reply buffer cleared before each read, and a callback checks the reply's length and LRC. Decoded
 * reply bytes are read at fixed buffer positions, kByte3 through kByte6. A failed exchange is
 * turned into a code by FailureCode from whatever the last attempt left in the buffer. DummyComm
 * and ConfirmComm apply the slow line settings on a COM link before sending.
 */
#include "protocol/runtime_commands.h"

#include <cstring>
#include <optional>

#include "catalogue/model_traits.h"
#include "catalogue/shared_state.h"
#include "link/exchange.h"
#include "link/link.h"
#include "protocol/constants.h"
#include "protocol/frames.h"

namespace {

// No first-stage request carries a value computed at run time, so each is kept
// as the exact text that goes out, CR LF included.
struct Request {
  // Must be NUL-terminated; Length measures it with strlen on each call.
  const char* text;
  uint32_t Length() const { return static_cast<uint32_t>(std::strlen(text)); }
  const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(text); }
};

constexpr Request kDummy{":007F81\r\n"};
constexpr Request kConfirm{":006401590141\r\n"};
constexpr Request kConfirmAio{":0064015B013F\r\n"};
constexpr Request kCheckId{":006401594944B5\r\n"};
constexpr Request kCheckIdAio{":0064015B4944B3\r\n"};
constexpr Request kReadD1386{":0003156A00017D\r\n"};
constexpr Request kReadD1001{":000313E9000100\r\n"};
constexpr Request kReadD1148{":0003147C00016C\r\n"};
constexpr Request kFuVersion{":00640159053D\r\n"};
constexpr Request kErase{":006401594552415345D2\r\n"};
constexpr Request kEraseAio{":0064015B4552415345D0\r\n"};
constexpr Request kEraseFollowUp{":00640159063C\r\n"};
constexpr Request kEraseFollowUpAio{":0064015B063A\r\n"};

// Returns the chosen entry by value; the text pointer still refers to the static literal.
Request Variant(const Request& standard, const Request& aio) {
  return SelectedTraits().requests == RequestVariant::Aio ? aio : standard;
}

void ApplySlowLineSettings(Link* link) {
  // A USB link has no serial line to set; only a COM port gets the slow settings.
  if (SelectedTraits().link == LinkKind::Com) LinkApplyLineSettings(link, LineSettings::Slow);
}

// Buffer positions of decoded bytes: ':' stays at 0, decoded byte k lands at k + 1.
constexpr int kByte3 = 4;
constexpr int kByte4 = 5;
constexpr int kByte5 = 6;
constexpr int kByte6 = 7;
// These are the hex characters after ':' covered by the LRC: 16 in a status reply, 12 in a
// register reply.
constexpr uint8_t kStatusHexCount = 16;
constexpr uint8_t kRegisterHexCount = 12;

using StatusReply = uint8_t[kStatusReplyLength];
using RegisterReply = uint8_t[kRegisterReplyLength];

bool StatusReplyPasses(StatusReply& reply, uint32_t countRead) {
  // reply + 1 skips the ':'. A reply of the wrong length fails before its LRC is computed.
  return countRead == kStatusReplyLength && CheckLRC(reply + 1, kStatusHexCount) == 0;
}

// The code of a failed exchange, taken from the last reply as its read and
// check left the buffer. With byte 5 equal to 2, each command gives 0x10 + byte 6
// for its own two reasons (firstReason and the one after it) and 0x15 for any
// other.
unsigned FailureCode(const StatusReply& reply, uint8_t firstReason, unsigned detail1Code) {
  // Traced with firstReason 2, as CheckID_A passes. Not a NAK gives 0x18. A NAK with byte 5 equal
  // to 1 gives the caller's detail1Code. Byte 5 not 2 gives 0x17. Byte 5 equal to 2 with reason 2
  // or 3 gives 0x12 or 0x13, and any other reason gives 0x15.
  if (reply[kByte4] != plc::kNak) return 0x18;
  if (reply[kByte5] == 1) return detail1Code;
  if (reply[kByte5] != 2) return 0x17;
  const uint8_t reason = reply[kByte6];
  if (reason == firstReason || reason == firstReason + 1) return 0x10u + reason;
  return 0x15;
}

// Shared by the three register reads. The value is high byte first: bytes 0x01, 0x2C give 300.
unsigned ReadRegister(Link* link, const Request& request) {
  LinkSetTimeouts(link, CommandTimeouts(plc::kReadConstantMs));
  RegisterReply reply{};
  const ExchangeResult result = Exchange(
      link, request.Bytes(), request.Length(), reply, kRegisterReplyLength,
      [&](uint32_t countRead) {
        return countRead == kRegisterReplyLength && CheckLRC(reply + 1, kRegisterHexCount) == 0
                   ? Verdict::Accept
                   : Verdict::BadReply;
      },
      ExchangeOptions{.command = Command::ReadRegister, .clearReplyBeforeRead = true});
  if (result != ExchangeResult::Accepted) return 0;
  return static_cast<unsigned>(reply[kByte3]) * 256u + reply[kByte4];
}

}  // namespace

void DummyComm(Link* link) {
  ApplySlowLineSettings(link);
  LinkSetTimeouts(link, CommandTimeouts(plc::kDummyConstantMs));
  // Probes whose answers are only drained from the input, never looked at.
  uint8_t discard[kDummyReadLength] = {};
  // Five probes, each followed by a read whose result is ignored.
  for (int i = 0; i < 5; ++i) {
    LinkWrite(link, kDummy.Bytes(), kDummy.Length());
    LinkRead(link, discard, kDummyReadLength);
  }
  // Five more reads collect answers that arrive after the last probe.
  for (int i = 0; i < 5; ++i) LinkRead(link, discard, kDummyReadLength);
}

unsigned ConfirmComm(Link* link) {
  ApplySlowLineSettings(link);
  LinkSetTimeouts(link, CommandTimeouts(plc::kReadConstantMs));
  const Request request = Variant(kConfirm, kConfirmAio);
  StatusReply reply{};
  uint8_t kind = 0;
  const ExchangeResult result = Exchange(
      link, request.Bytes(), request.Length(), reply, kStatusReplyLength,
      [&](uint32_t countRead) {
        if (!StatusReplyPasses(reply, countRead)) return Verdict::BadReply;
        // kind is captured before it is checked, but it is returned only when the exchange was
        // Accepted.
        kind = reply[kByte4];
        if (kind != plc::kReplyKindFirmware && kind != plc::kReplyKindBootloader) {
          return Verdict::BadReply;
        }
        errCounter = 0;
        return Verdict::Accept;
      },
      ExchangeOptions{.command = Command::Handshake, .clearReplyBeforeRead = true});
  if (result == ExchangeResult::Accepted) return kind;
  // With firstReason 1, reasons 1 and 2 give 0x11 and 0x12, and byte 5 equal to 1 gives 0x16.
  return FailureCode(reply, 1, 0x16);
}

unsigned CheckID_A(Link* link) { return CheckID_A(link, nullptr); }

unsigned CheckID_A(Link* link, ReportedId* seen) {
  LinkSetTimeouts(link, CommandTimeouts(plc::kReadConstantMs));
  const Request request = Variant(kCheckId, kCheckIdAio);
  const uint16_t expected = selectedPLCID;
  StatusReply reply{};
  const ExchangeResult result = Exchange(
      link, request.Bytes(), request.Length(), reply, kStatusReplyLength,
      [&](uint32_t countRead) {
        if (!StatusReplyPasses(reply, countRead) || reply[kByte4] != plc::kAck) {
          return Verdict::BadReply;
        }
        // The identifier sits in decoded bytes 5 and 6, high byte first.
        const auto id = static_cast<uint16_t>(reply[kByte5] * 256 + reply[kByte6]);
        if (seen != nullptr) *seen = {true, id};
        const std::optional<uint16_t> also = SelectedTraits().alsoAcceptedId;
        // Unlike CheckID_B, the second identifier is accepted on either link kind and no top bit
        // is masked.
        const bool matches = id == expected || (also && id == *also);
        return matches ? Verdict::Accept : Verdict::BadReply;
      },
      ExchangeOptions{.command = Command::CheckId, .clearReplyBeforeRead = true});
  if (result == ExchangeResult::Accepted) return 0;
  // Reasons 2 and 3 give 0x12 and 0x13. Byte 5 equal to 1 gives 0x17, the same code as any byte 5
  // other than 2.
  return FailureCode(reply, 2, 0x17);
}

unsigned READ_D1386(Link* link) { return ReadRegister(link, kReadD1386); }
unsigned READ_D1001(Link* link) { return ReadRegister(link, kReadD1001); }
unsigned READ_D1148(Link* link) { return ReadRegister(link, kReadD1148); }

unsigned read_fu_version_A() {
  Link* const link = hSerial;
  LinkSetTimeouts(link, CommandTimeouts(plc::kReadConstantMs));
  StatusReply reply{};
  const ExchangeResult result = Exchange(
      link, kFuVersion.Bytes(), kFuVersion.Length(), reply, kStatusReplyLength,
      [&](uint32_t countRead) {
        // Only the length and the LRC are checked here; the ACK byte is not.
        return StatusReplyPasses(reply, countRead) ? Verdict::Accept : Verdict::BadReply;
      },
      ExchangeOptions{.command = Command::FirmwareVersion, .clearReplyBeforeRead = true});
  return result == ExchangeResult::Accepted ? reply[kByte4] : 0u;
}

unsigned SendErase_A(Link* link) {
  LinkSetTimeouts(link, CommandTimeouts(plc::kReadConstantMs));
  const Request request = Variant(kErase, kEraseAio);
  const Request followUp = Variant(kEraseFollowUp, kEraseFollowUpAio);
  StatusReply reply{};
  const ExchangeResult result = Exchange(
      link, request.Bytes(), request.Length(), reply, kStatusReplyLength,
      [&](uint32_t countRead) {
        // A reply of the wrong length fails, unless the model restarts on an erase request; then
        // the missing answer counts as success.
        if (countRead != kStatusReplyLength) {
          // The firmware may restart before it has answered.
          if (!SelectedTraits().restartsOnEraseRequest) return Verdict::BadReply;
          errCounter = 0;
          return Verdict::AcceptUnanswered;
        }
        if (CheckLRC(reply + 1, kStatusHexCount) != 0 || reply[kByte4] != plc::kAck) {
          return Verdict::BadReply;
        }
        errCounter = 0;
        // The follow-up is written inside the callback, right after the ACK and before Exchange
        // returns. A short write fails the exchange as ShortWrite.
        if (LinkWrite(link, followUp.Bytes(), followUp.Length()) != followUp.Length()) {
          return Verdict::ShortWrite;
        }
        return Verdict::Accept;
      },
      ExchangeOptions{.command = Command::EraseRequest, .clearReplyBeforeRead = true});
  if (result == ExchangeResult::Accepted) return 0;
  // Reasons 3 and 4 give 0x13 and 0x14.
  return FailureCode(reply, 3, 0x17);
}
