/*
 * Refuses selected models whose bootloader version is below their gate. For example, 0x09 under
 * NeedsV10 gets kGateV09, while 0x10 passes.
 */
#include "update/version_gate.h"

#include "catalogue/model_traits.h"
#include "update/messages.h"

const char* VersionGateRefusal(uint8_t version) {
  switch (SelectedTraits().versionGate) {
    case VersionGate::NeedsV10:
      if (version > 0x0F) return nullptr;
      return version == 0x09 ? msg::kGateV09 : msg::kGateUnknown;
    case VersionGate::NeedsV12:
      if (version > 0x11) return nullptr;
      return version == 0x10 ? msg::kGateV10 : msg::kGateUnknown;
    case VersionGate::AnyVersion:
      break;
  }
  return nullptr;
}
