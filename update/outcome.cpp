/*
 * Turns each Outcome into the fixed hyphenated name a front end reports for it, so that software
 * reading a run's result never has to parse message text. Every enumerator has its own case and
 * the switch has no default, so a compiler that warns on unhandled enumerators will flag a new
 * Outcome added without a name.
 */
#include "update/outcome.h"

const char* OutcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::Prompt:
      return "prompt";
    case Outcome::Success:
      return "success";
    case Outcome::ImageMissing:
      return "image-missing";
    case Outcome::ImageTooLarge:
      return "image-too-large";
    case Outcome::ImageTooSmall:
      return "image-too-small";
    case Outcome::ImageEmpty:
      return "image-empty";
    case Outcome::LinkNotOpened:
      return "link-not-opened";
    case Outcome::HandshakeFailed:
      return "handshake-failed";
    case Outcome::RunMode:
      return "run-mode";
    case Outcome::PlcTypeWrong:
      return "plc-type-wrong";
    case Outcome::IdCheckFailed:
      return "id-check-failed";
    case Outcome::VariantRefused:
      return "variant-refused";
    case Outcome::BootloaderVersionRefused:
      return "bootloader-version-refused";
    case Outcome::RestartRequestFailed:
      return "restart-request-failed";
    case Outcome::NoBootloader:
      return "no-bootloader";
    case Outcome::BootloaderSilent:
      return "bootloader-silent";
    case Outcome::TransferFailed:
      return "transfer-failed";
    case Outcome::FlashWriteError:
      return "flash-write-error";
  }
  // Reached only by a value outside the enumerators, such as an arbitrary byte cast to Outcome;
  // callers always get a non-null string.
  return "unknown";
}
