/*
 * Derives, from the model's sectorFlash trait and plc::kSectorSize, the shortest image a model
 * accepts and how many of its bytes are sent.
 */
#include "protocol/image_span.h"

#include "catalogue/catalogue.h"
#include "catalogue/model_traits.h"
#include "protocol/constants.h"

uint32_t ImageMinimumFor(const char* modelName) {
  return TraitsOfModel(modelName).sectorFlash ? plc::kSectorSize : 1;
}

uint32_t PayloadLength(uint32_t length) {
  // The minimum check comes first, so the subtraction below cannot wrap.
  if (length < ImageMinimumFor(SelectedModelName())) return 0;
  return SelectedTraits().sectorFlash ? length - plc::kSectorSize : length;
}
