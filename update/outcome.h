#pragma once
// The kind of end a message stands for, beside its text: what a front end
// acts on (plcburn's exit status, its events), so that none reads it back from
// the words shown.

#include <cstdint>

enum class Outcome : uint8_t {
  Prompt,                    // not an end: the operator must act on the PLC, then answer
  Success,
  ImageMissing,              // no image to send; nothing sent
  ImageTooLarge,
  ImageTooSmall,             // below the sector models' minimum
  ImageEmpty,
  LinkNotOpened,             // the port or the USB device could not be opened
  HandshakeFailed,           // no valid answer to the first-stage handshake
  RunMode,                   // the PLC refuses while it runs its program
  PlcTypeWrong,              // the PLC is another model
  IdCheckFailed,             // no valid answer to the identifier query
  VariantRefused,            // the register checks tell another variant or generation
  BootloaderVersionRefused,  // this bootloader cannot take the image
  RestartRequestFailed,      // no valid answer to the request to restart
  NoBootloader,              // the PLC never restarted into its bootloader
  BootloaderSilent,          // no answer to VERSION, ERASE or UPDATE
  TransferFailed,
  FlashWriteError,
};
inline constexpr int kOutcomeCount = static_cast<int>(Outcome::FlashWriteError) + 1;

// "success", "link-not-opened", ...: the name a line's software sees.
const char* OutcomeName(Outcome outcome);

// A message and the kind of end it stands for.
struct Ending {
  const char* text;
  Outcome outcome;
};
