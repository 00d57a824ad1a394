#include "update/messages.h"

#include <cstring>

#include "protocol/constants.h"

Ending HandshakeFailureMessage(unsigned code) {
  constexpr Outcome kFailed = Outcome::HandshakeFailed;
  switch (code & 0x0Fu) {
    case 1:
    case 2:
    case 5:
      return {msg::kPlcTypeWrong, Outcome::PlcTypeWrong};
    case 6:
      return {"PLC in RUN MODE", Outcome::RunMode};
    case 7:
      return {"UNKNOWN ERROR CODE @ State 1", kFailed};
    case 8:
      return {"NO RESPONSE @ State 1", kFailed};
    default:
      return {"UNKNOWN MESSAGE", kFailed};
  }
}

Ending CheckIdFailureMessage(unsigned code) {
  constexpr Outcome kFailed = Outcome::IdCheckFailed;
  switch (code & 0x0Fu) {
    case 2:
    case 3:
    case 5:
      return {msg::kPlcTypeWrong, Outcome::PlcTypeWrong};
    case 7:
      return {"UNKNOWN ERROR CODE @ State 2", kFailed};
    case 8:
      return {"NO RESPONSE @ State 2", kFailed};
    default:
      return {"UNKNOWN MESSAGE @ State 2", kFailed};
  }
}

Ending EraseFailureMessage(unsigned code) {
  constexpr Outcome kFailed = Outcome::RestartRequestFailed;
  switch (code & 0x0Fu) {
    case 3:
    case 4:
    case 5:
      return {msg::kPlcTypeWrong, Outcome::PlcTypeWrong};
    case 7:
      return {"UNKNOWN ERROR CODE @ State 3", kFailed};
    case 8:
      return {"NO RESPONSE @ State 3", kFailed};
    default:
      return {"UNKNOWN MESSAGE @ State 3", kFailed};
  }
}

FinalMessage TransferResultMessage(uint8_t code, bool usbModel) {
  if (code == 0) {
    return usbModel ? FinalMessage{msg::kSuccessReplug, msg::kCaptionInformation, false,
                                   Outcome::Success}
                    : FinalMessage{msg::kSuccess, msg::kCaptionSuccessPlain, false,
                                   Outcome::Success};
  }
  if (code == plc::kFlashWriteError) {
    return FinalMessage{msg::kFlashWriteError, msg::kCaptionError, true, Outcome::FlashWriteError};
  }
  return FinalMessage{msg::kUpdateFailed, msg::kCaptionError, true, Outcome::TransferFailed};
}

void ComposeLinkFailure(char* out, const char* portName) {
  static constexpr const char (&kHead)[sizeof msg::kLinkFailureHead] = msg::kLinkFailureHead;
  static constexpr const char (&kTail)[sizeof msg::kLinkFailureTail] = msg::kLinkFailureTail;
  constexpr size_t kNameRoom = msg::kLinkFailureSlot - (sizeof kHead - 1) - (sizeof kTail - 1) - 1;
  size_t at = 0;
  std::memcpy(out, kHead, sizeof kHead - 1);
  at += sizeof kHead - 1;
  for (size_t i = 0; i < kNameRoom && portName != nullptr && portName[i] != '\0'; ++i) {
    out[at++] = portName[i];
  }
  std::memcpy(out + at, kTail, sizeof kTail);  // with its NUL
}
