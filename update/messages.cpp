/*
 * Turns failure codes into the operator's text and outcome. The three first-stage steps share one
 * lookup that masks the code to its low four bits and checks a per-step table.
 * TransferResultMessage picks the final message from SendFW's result. ComposeLinkFailure builds
 * the open-failure text in a fixed buffer.
 */
#include "update/messages.h"

#include <cstring>

#include "protocol/constants.h"

namespace {

// A first-stage step's failure texts. Its code's low four bits tell the kind:
// three codes mean the PLC is of another type, 7 an unknown error code, 8 no
// answer; the handshake alone reads 6 as RUN mode.
struct StepFailures {
  unsigned wrongType[3];
  const char* runMode;  // nullptr: 6 is no code of its own for this step
  const char* unknownCode;
  const char* noResponse;
  const char* other;
  Outcome failed;
};

constexpr StepFailures kHandshake{{1, 2, 5}, "PLC in RUN MODE", "UNKNOWN ERROR CODE @ State 1",
                                  "NO RESPONSE @ State 1", "UNKNOWN MESSAGE",
                                  Outcome::HandshakeFailed};
constexpr StepFailures kCheckId{{2, 3, 5}, nullptr, "UNKNOWN ERROR CODE @ State 2",
                                "NO RESPONSE @ State 2", "UNKNOWN MESSAGE @ State 2",
                                Outcome::IdCheckFailed};
constexpr StepFailures kRestartRequest{{3, 4, 5}, nullptr, "UNKNOWN ERROR CODE @ State 3",
                                       "NO RESPONSE @ State 3", "UNKNOWN MESSAGE @ State 3",
                                       Outcome::RestartRequestFailed};

Ending StepFailureMessage(const StepFailures& step, unsigned code) {
  // Only the low nibble is used, so 0x18 and 0x08 both give kind 8, the no-response text.
  const unsigned kind = code & 0x0Fu;
  for (unsigned wrong : step.wrongType) {
    // Wrong-type kinds are tested first, so they never reach the branches below. Kind 5 means
    // wrong type for all three steps.
    if (kind == wrong) return {msg::kPlcTypeWrong, Outcome::PlcTypeWrong};
  }
  // For the two steps whose runMode is null, kind 6 falls through to the step's other text.
  if (kind == 6 && step.runMode != nullptr) return {step.runMode, Outcome::RunMode};
  if (kind == 7) return {step.unknownCode, step.failed};
  if (kind == 8) return {step.noResponse, step.failed};
  return {step.other, step.failed};
}

}  // namespace

Ending HandshakeFailureMessage(unsigned code) { return StepFailureMessage(kHandshake, code); }
Ending CheckIdFailureMessage(unsigned code) { return StepFailureMessage(kCheckId, code); }
Ending EraseFailureMessage(unsigned code) { return StepFailureMessage(kRestartRequest, code); }

FinalMessage TransferResultMessage(uint8_t code, bool usbModel) {
  if (code == 0) {
    return usbModel ? FinalMessage{msg::kSuccessReplug, msg::kCaptionInformation, false,
                                   Outcome::Success}
                    : FinalMessage{msg::kSuccess, msg::kCaptionSuccessPlain, false,
                                   Outcome::Success};
  }
  // Any non-zero code other than the flash write error gets the generic failure message.
  if (code == plc::kFlashWriteError) {
    return FinalMessage{msg::kFlashWriteError, msg::kCaptionError, true, Outcome::FlashWriteError};
  }
  return FinalMessage{msg::kUpdateFailed, msg::kCaptionError, true, Outcome::TransferFailed};
}

void ComposeLinkFailure(char* out, const char* portName) {
  static constexpr const char (&kHead)[sizeof msg::kLinkFailureHead] = msg::kLinkFailureHead;
  static constexpr const char (&kTail)[sizeof msg::kLinkFailureTail] = msg::kLinkFailureTail;
  // With a 30-byte slot, a 12-character head and an 8-character tail: 30 - 12 - 8 - 1 leaves room
  // for 9 name characters. Longer names are cut at 9.
  constexpr size_t kNameRoom = msg::kLinkFailureSlot - (sizeof kHead - 1) - (sizeof kTail - 1) - 1;
  size_t at = 0;
  std::memcpy(out, kHead, sizeof kHead - 1);
  at += sizeof kHead - 1;
  // A null port name writes the head and tail alone.
  for (size_t i = 0; i < kNameRoom && portName != nullptr && portName[i] != '\0'; ++i) {
    out[at++] = portName[i];
  }
  // At most 12 + 9 characters precede the tail, and the tail's 9 bytes with its NUL then end
  // exactly at byte 30.
  std::memcpy(out + at, kTail, sizeof kTail);  // with its NUL
}
