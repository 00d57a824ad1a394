#include "protocol/image_span.h"

#include "catalogue/catalogue.h"
#include "protocol/constants.h"

uint32_t ImageMinimumFor(const char* modelName) {
  return IsSectorModel(modelName) ? plc::kSectorSize : 1;
}

uint32_t PayloadLength(uint32_t length) {
  const char* const name = SelectedModelName();
  if (length < ImageMinimumFor(name)) return 0;
  return IsSectorModel(name) ? length - plc::kSectorSize : length;
}
