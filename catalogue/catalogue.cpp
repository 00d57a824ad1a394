/*
 * Keeps the catalogue as two parallel constant tables, model names and identifiers, both indexed
 * by the same row, and finds a row from a name by exact comparison. Selecting a model writes its
 * row and identifier into the shared selectedPLCIdx and selectedPLCID together. SelectedModelName
 * reads the row back from selectedPLCIdx.
 */
#include "catalogue/catalogue.h"

#include <cstring>

#include "catalogue/shared_state.h"

const char plcList[kModelCount][kModelNameSlot] = {
    "PM7-PN7-V2", "RU7",        "RV7",        "RC7",        "PM7-D-V2",  "TK",
    "PL8",        "30PN7-AIO",  "RV-V3",      "QLT-PM7-V2", "TK-G",      "RC7-G",
    "KQ300",      "PM-PN-PL7",  "PN7-MOB",    "RC28",       "PM7-F",     "KQ200",
    "KQ200-AIO",  "TK26",       "PM8-PN8",    "HVC-W",      "KQ100",     "PN8-AIO",
    "PM7-PN7-V4", "RV-V4",      "QLT-PM7-V4", "PM8-BUNDLE", "PM7-D-V4",  "RW8RV8",
    "RV8-AIO",
};

// Identifiers repeat across rows: rows 0, 4, 24 and 28 all hold 0x000C. An identifier alone never
// picks a row; only the name does.
const uint16_t plcID[kModelCount] = {
    0x000C, 0x000E, 0x000F, 0x0013, 0x000C, 0x0015, 0x0000, 0x000D, 0x0008, 0xA001, 0xA002,
    0xA003, 0x3000, 0x0003, 0xA006, 0x0013, 0x0017, 0x3010, 0x3010, 0x0015, 0x0020, 0xA00B,
    0x3020, 0x0020, 0x000C, 0x0008, 0xA001, 0x0020, 0x000C, 0x0022, 0x0022,
};

ModelEntry CatalogueRow(int row) {
  ModelEntry entry{};
  // An out-of-range row gives a zero-filled entry with an empty name and identifier 0, which is
  // also row 6's identifier, so check the name.
  if (row < 0 || row >= kModelCount) return entry;
  std::memcpy(entry.name, plcList[row], kModelNameSlot);
  entry.id = plcID[row];
  return entry;
}

int ModelRow(const char* name) {
  if (name == nullptr) return -1;
  // Every row is visited and the last equal one wins; names are unique, so at
  // most one row is equal.
  int found = -1;
  for (int row = 0; row < kModelCount; ++row) {
    if (std::strcmp(name, plcList[row]) == 0) found = row;
  }
  return found;
}

void SelectModelByName(const char* name) {
  const int row = ModelRow(name);
  if (row < 0) return;
  selectedPLCID = plcID[row];
  selectedPLCIdx = row;
}


const char* SelectedModelName() {
  const int row = selectedPLCIdx;
  // An unset or out-of-range index gives the empty string, never null.
  if (row < 0 || row >= kModelCount) return "";
  return plcList[row];
}
