#pragma once
// Every per-model decision of the tool, one row per catalogue model: how the
// PLC is reached, which requests it speaks, how its flash is erased and
// written, how it gets back to the tool in its bootloader, and which checks it
// must pass. The commands and the worker read the selected model's row; no
// list of model names stands anywhere else.

#include <cstdint>
#include <optional>

#include "catalogue/catalogue.h"

enum class LinkKind : uint8_t {
  Com,  // a COM port by name, with the slow and fast line settings
  Usb,  // the PLC's USB device path; no line settings
};

// The function byte of the first-stage requests that carry one.
enum class RequestVariant : uint8_t {
  Standard,  // 0x59
  Aio,       // 0x5B
};

// How many "ERASE" commands an image of L bytes takes, with U the erase unit.
enum class EraseCountRule : uint8_t {
  UnitsPlusOne,          // L / U + 1: one more even when L is a multiple of U
  UnitsCoveringImage,    // ceil(L / U)
  UnitsCoveringPayload,  // ceil(bytes sent / U): the kept last sector is not erased
  FixedFour,             // 4, whatever L is
};

// The largest image the worker accepts; each group refuses with its own text.
enum class ImageLimitGroup : uint8_t {
  Max512KiB,
  Max896KiB,
  Max12KiB,
  Max40KiB,
  Max2028KiB,
  Max482KiB,
};

// How the link gets back to the PLC once the first-stage erase request has
// sent it to its bootloader.
enum class ReconnectAction : uint8_t {
  KeepLink,    // the bootloader answers on the same COM port: only wait
  Replug,      // the bootloader enumerates as a new USB device: the operator replugs
  PowerCycle,  // the board enters its bootloader only from a cold start
};

// The oldest bootloader that can take the model's AIO firmware.
enum class VersionGate : uint8_t {
  AnyVersion,  // no gate
  NeedsV10,    // above 0x0F; 0x09 has its own refusal
  NeedsV12,    // above 0x11; 0x10 has its own refusal
};

// The first-stage register check that tells a model from the others sharing
// its identifier. The worker keeps one failure flag per check, in this order.
enum class VariantCheck : uint8_t { Pm7, Qlt, Rc, Tk, Rv, NoCheck };
inline constexpr int kVariantCheckCount = 5;  // the checks before NoCheck

// What the check's registers read on a PLC of the model.
struct VariantSignature {
  bool pm7DHardware = false;    // D1386 is 16695 or 16696 (the Pm7 check)
  bool generationFour = false;  // D1001's generation is 4 or more (Pm7, Qlt, Rv)
  bool d1148NotZero = false;    // the 28-point RC, the 26-point TK (Rc, Tk)
  friend constexpr bool operator==(VariantSignature, VariantSignature) = default;
};

struct ModelTraits {
  LinkKind link;
  RequestVariant requests;
  // Flash erased by 4 KiB sectors, the last of which the PLC keeps for
  // itself: the tool neither erases nor sends the image's last 4096 bytes,
  // and gives each "ERASE" a single attempt.
  bool sectorFlash;
  uint16_t blockSize;  // data bytes per block of the transfer
  uint32_t eraseUnit;  // bytes made writable by one "ERASE"
  EraseCountRule eraseCount;
  ImageLimitGroup imageLimit;
  ReconnectAction reconnect;
  uint8_t reconnectWaitSeconds;  // after the prompt, or alone for KeepLink
  // The firmware may restart on the erase request before it has answered: a
  // missing or partial answer counts as acceptance.
  bool restartsOnEraseRequest;
  bool readsBootloaderVersion;  // in both stages
  VersionGate versionGate;
  VariantCheck variantCheck;
  VariantSignature variant;
  // An identifier that the identifier checks of both stages accept besides
  // the model's own.
  std::optional<uint16_t> alsoAcceptedId;
};

inline constexpr uint16_t kLargestBlock = 256;

// The row of catalogue row `row`; outside 0..30, as for a name outside the
// catalogue.
const ModelTraits& TraitsOfRow(int row);

// The row of the model named `name` exactly; for a name outside the catalogue
// (or null), a COM model with every rule at its most common value.
const ModelTraits& TraitsOfModel(const char* name);

// The row of catalogue row selectedPLCIdx.
const ModelTraits& SelectedTraits();

// The model whose PLC reads `found` in the registers of `check`; null when
// no catalogue model does.
const char* VariantModelName(VariantCheck check, VariantSignature found);

// The three model sets, read from each model's row.
bool IsUsbModel(const char* name);
bool IsAioModel(const char* name);
bool IsSectorModel(const char* name);
