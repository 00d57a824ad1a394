/*
 * Holds one ModelTraits row per catalogue row, in plcList's order, plus a fallback row for
 * everything outside the catalogue. It answers lookups by row, by name and for the current
 * selection. Name lookups go through ModelRow, so names match exactly and case counts; an unknown
 * name or null gets the fallback. Static asserts refuse a table with a zero-filled row or with a
 * block larger than kLargestBlock. VariantModelName works the other way round, from a check's
 * register readings back to a model name.
 */
#include "catalogue/model_traits.h"

#include "catalogue/shared_state.h"

namespace {

using enum LinkKind;
using enum RequestVariant;
using enum EraseCountRule;
using enum ImageLimitGroup;
using enum ReconnectAction;
using enum VersionGate;
using enum VariantCheck;

constexpr uint32_t kKiB = 1024;

// What the check's registers read, for the rows that have a check.
constexpr VariantSignature kLow{};  // every register low: the first twin, or no check
// VariantModelName compares signatures whole, so within one check each row needs its own
// signature. The four Pm7 rows use kLow, kPm7D, kGen4 and kPm7DGen4, one each. If two rows shared
// one, the lower row would always win.
constexpr VariantSignature kGen4{.generationFour = true};
constexpr VariantSignature kPm7D{.pm7DHardware = true};
constexpr VariantSignature kPm7DGen4{.pm7DHardware = true, .generationFour = true};
// Used only by the Rc and Tk rows, to tell RC28 from RC7 and TK26 from TK.
constexpr VariantSignature kD1148{.d1148NotZero = true};

// The identifier checks of the 0x000C rows also pass a PLC reporting 0x000D.
constexpr std::optional<uint16_t> k0D = 0x000D;
// With nullopt, the identifier checks accept only the model's own plcID value.
constexpr std::optional<uint16_t> kOwn = std::nullopt;

// clang-format off
// Rows in catalogue order (plcList, plcID); columns in ModelTraits' order: link, requests,
// sectorFlash, blockSize, eraseUnit, eraseCount, imageLimit, reconnect, reconnectWaitSeconds,
// restartsOnEraseRequest, readsBootloaderVersion, versionGate, variantCheck, variant,
// alsoAcceptedId.
constexpr ModelTraits kRows[kModelCount] = {
    /*  0 PM7-PN7-V2 */ {Com, Standard, false, 128,   2 * kKiB, UnitsPlusOne,         Max482KiB,  KeepLink,   1, false, false, AnyVersion, Pm7,     kLow,      k0D},
    /*  1 RU7        */ {Com, Standard, false, 128,   2 * kKiB, UnitsPlusOne,         Max482KiB,  KeepLink,   1, false, false, AnyVersion, NoCheck, kLow,      kOwn},
    /*  2 RV7        */ {Com, Standard, false, 128,   2 * kKiB, UnitsPlusOne,         Max482KiB,  KeepLink,   1, false, false, AnyVersion, NoCheck, kLow,      kOwn},
    /*  3 RC7        */ {Com, Standard, false, 128,   2 * kKiB, UnitsPlusOne,         Max482KiB,  KeepLink,   1, false, false, AnyVersion, Rc,      kLow,      kOwn},
    /*  4 PM7-D-V2   */ {Com, Standard, false, 128, 128 * kKiB, UnitsPlusOne,         Max512KiB,  PowerCycle, 2, true,  false, AnyVersion, Pm7,     kPm7D,     k0D},
    /*  5 TK         */ {Usb, Standard, false, 256,  16 * kKiB, UnitsPlusOne,         Max482KiB,  Replug,     2, false, false, AnyVersion, Tk,      kLow,      kOwn},
    /*  6 PL8        */ {Com, Standard, false, 128,   2 * kKiB, UnitsPlusOne,         Max482KiB,  KeepLink,   1, false, false, AnyVersion, NoCheck, kLow,      kOwn},
    /*  7 30PN7-AIO  */ {Com, Aio,      false, 256,   4 * kKiB, FixedFour,            Max12KiB,   KeepLink,   1, false, false, AnyVersion, NoCheck, kLow,      kOwn},
    /*  8 RV-V3      */ {Com, Standard, false, 128,   2 * kKiB, UnitsPlusOne,         Max482KiB,  KeepLink,   1, false, false, AnyVersion, Rv,      kLow,      kOwn},
    /*  9 QLT-PM7-V2 */ {Com, Standard, false, 128,   2 * kKiB, UnitsPlusOne,         Max482KiB,  KeepLink,   1, false, false, AnyVersion, Qlt,     kLow,      kOwn},
    /* 10 TK-G       */ {Usb, Standard, false, 256,  16 * kKiB, UnitsPlusOne,         Max482KiB,  Replug,     2, false, false, AnyVersion, NoCheck, kLow,      kOwn},
    /* 11 RC7-G      */ {Com, Standard, false, 128,   2 * kKiB, UnitsPlusOne,         Max482KiB,  KeepLink,   1, false, false, AnyVersion, NoCheck, kLow,      kOwn},
    /* 12 KQ300      */ {Usb, Standard, true,  256,   4 * kKiB, UnitsCoveringPayload, Max2028KiB, Replug,     5, false, true,  AnyVersion, NoCheck, kLow,      kOwn},
    /* 13 PM-PN-PL7  */ {Com, Standard, false, 128,   2 * kKiB, UnitsPlusOne,         Max482KiB,  KeepLink,   1, false, false, AnyVersion, NoCheck, kLow,      kOwn},
    /* 14 PN7-MOB    */ {Com, Standard, false, 128, 128 * kKiB, UnitsPlusOne,         Max512KiB,  PowerCycle, 2, true,  false, AnyVersion, NoCheck, kLow,      kOwn},
    /* 15 RC28       */ {Com, Standard, false, 128, 128 * kKiB, UnitsPlusOne,         Max512KiB,  KeepLink,   1, false, false, AnyVersion, Rc,      kD1148,    kOwn},
    /* 16 PM7-F      */ {Com, Standard, false, 128, 128 * kKiB, UnitsPlusOne,         Max896KiB,  KeepLink,   1, false, false, AnyVersion, NoCheck, kLow,      kOwn},
    /* 17 KQ200      */ {Usb, Standard, true,  256,   4 * kKiB, UnitsCoveringPayload, Max2028KiB, Replug,     5, false, true,  AnyVersion, NoCheck, kLow,      kOwn},
    /* 18 KQ200-AIO  */ {Usb, Aio,      false, 256,   2 * kKiB, UnitsCoveringImage,   Max40KiB,   Replug,     5, false, true,  NeedsV10,   NoCheck, kLow,      kOwn},
    /* 19 TK26       */ {Usb, Standard, false, 128, 128 * kKiB, UnitsPlusOne,         Max896KiB,  Replug,     2, false, false, AnyVersion, Tk,      kD1148,    kOwn},
    /* 20 PM8-PN8    */ {Usb, Standard, true,  256,   4 * kKiB, UnitsCoveringPayload, Max2028KiB, Replug,     5, false, true,  AnyVersion, NoCheck, kLow,      kOwn},
    /* 21 HVC-W      */ {Usb, Standard, true,  256,   4 * kKiB, UnitsCoveringPayload, Max2028KiB, Replug,     5, false, true,  AnyVersion, NoCheck, kLow,      kOwn},
    /* 22 KQ100      */ {Usb, Standard, true,  256,   4 * kKiB, UnitsCoveringPayload, Max2028KiB, Replug,     5, false, true,  AnyVersion, NoCheck, kLow,      kOwn},
    /* 23 PN8-AIO    */ {Usb, Aio,      false, 256,   2 * kKiB, UnitsCoveringImage,   Max40KiB,   Replug,     5, false, true,  NeedsV12,   NoCheck, kLow,      kOwn},
    /* 24 PM7-PN7-V4 */ {Com, Standard, false, 128,   2 * kKiB, UnitsPlusOne,         Max482KiB,  KeepLink,   1, false, false, AnyVersion, Pm7,     kGen4,     k0D},
    /* 25 RV-V4      */ {Com, Standard, false, 128,   2 * kKiB, UnitsPlusOne,         Max482KiB,  KeepLink,   1, false, false, AnyVersion, Rv,      kGen4,     kOwn},
    /* 26 QLT-PM7-V4 */ {Com, Standard, false, 128,   2 * kKiB, UnitsPlusOne,         Max482KiB,  KeepLink,   1, false, false, AnyVersion, Qlt,     kGen4,     kOwn},
    /* 27 PM8-BUNDLE */ {Usb, Standard, true,  256,   4 * kKiB, UnitsCoveringPayload, Max2028KiB, Replug,     5, false, true,  AnyVersion, NoCheck, kLow,      kOwn},
    /* 28 PM7-D-V4   */ {Com, Standard, false, 128, 128 * kKiB, UnitsPlusOne,         Max512KiB,  PowerCycle, 2, true,  false, AnyVersion, Pm7,     kPm7DGen4, k0D},
    /* 29 RW8RV8     */ {Usb, Standard, true,  256,   4 * kKiB, UnitsCoveringPayload, Max2028KiB, Replug,     5, false, true,  AnyVersion, NoCheck, kLow,      kOwn},
    /* 30 RV8-AIO    */ {Usb, Aio,      false, 256,   2 * kKiB, UnitsCoveringImage,   Max40KiB,   Replug,     5, false, true,  NeedsV10,   NoCheck, kLow,      kOwn},
};

// A name outside the catalogue decides nothing of its own.
constexpr ModelTraits kOutsideCatalogue =
                        {Com, Standard, false, 128,   2 * kKiB, UnitsPlusOne,         Max482KiB,  KeepLink,   1, false, false, AnyVersion, NoCheck, kLow,      kOwn};
// clang-format on

// A row left out would be zero-filled: no unit, no block.
constexpr bool EveryRowIsFilled() {
  for (const ModelTraits& row : kRows) {
    // Every real row has a nonzero block and erase unit. An initializer list shorter than
    // kModelCount zero-fills the rows at the end, so a zero in either field marks a row that was
    // left out.
    if (row.blockSize == 0 || row.eraseUnit == 0) return false;
  }
  return true;
}
// kRows is sized by kModelCount. Adding a catalogue model without its traits row therefore fails
// to compile here, instead of giving that model a zero row.
static_assert(EveryRowIsFilled(), "fewer rows than catalogue models");

constexpr bool BlocksFitTheFrameBuffer() {
  for (const ModelTraits& row : kRows) {
    // Every row has 128 or 256 here, and kLargestBlock is 256.
    if (row.blockSize > kLargestBlock) return false;
  }
  return true;
}
static_assert(BlocksFitTheFrameBuffer(), "a block larger than the transfer's frame buffer");

}  // namespace

const ModelTraits& TraitsOfRow(int row) {
  // ModelRow's -1 and a negative selectedPLCIdx both land here. Callers always get a reference to
  // a static row, never null.
  if (row < 0 || row >= kModelCount) return kOutsideCatalogue;
  return kRows[row];
}

// An unknown name gets kOutsideCatalogue, whose values equal RU7's row 1 field for field. Such a
// name therefore behaves exactly like RU7.
const ModelTraits& TraitsOfModel(const char* name) { return TraitsOfRow(ModelRow(name)); }

// Follows selectedPLCIdx only; selectedPLCID is not consulted.
const ModelTraits& SelectedTraits() { return TraitsOfRow(selectedPLCIdx); }

const char* VariantModelName(VariantCheck check, VariantSignature found) {
  // Without this return, (NoCheck, kLow) would match RU7, the first row with that pair.
  if (check == VariantCheck::NoCheck) return nullptr;
  // Scans in row order and returns the first row whose check and signature both match. For
  // example, (Pm7, kGen4) gives row 24, PM7-PN7-V4, and (Rc, kD1148) gives row 15, RC28.
  for (int row = 0; row < kModelCount; ++row) {
    if (kRows[row].variantCheck == check && kRows[row].variant == found) return plcList[row];
  }
  // A reading that no row carries, such as Pm7 with d1148NotZero set, gives null.
  return nullptr;
}

// An unknown name reads the fallback row, so it counts as COM, Standard and not sector flash.
bool IsUsbModel(const char* name) { return TraitsOfModel(name).link == LinkKind::Usb; }
bool IsAioModel(const char* name) {
  // The Aio rows are 7, 18, 23 and 30.
  return TraitsOfModel(name).requests == RequestVariant::Aio;
}
// Seven rows set sectorFlash: 12, 17, 20, 21, 22, 27 and 29.
bool IsSectorModel(const char* name) { return TraitsOfModel(name).sectorFlash; }
