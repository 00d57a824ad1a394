/*
 * Maps a model's limit group to the largest image it accepts and the text that refuses a larger
 * one. It then checks an image length against that maximum and against the model's minimum.
 * Oversize is tested first, then undersize, whose message depends on whether the model uses sector
 * flash.
 */
#include "update/image_limit.h"

#include "catalogue/model_traits.h"
#include "protocol/image_span.h"
#include "update/messages.h"

ImageLimit ImageLimitFor(const char* modelName) {
  // Two groups accept more than their message says (12,288 for "4 * 1024",
  // 493,568 for "2 * 1024 * 240"); the PLCs take the limits, the texts stay.
  switch (TraitsOfModel(modelName).imageLimit) {
    case ImageLimitGroup::Max512KiB:
      return {0x80000, "The file size EXCEEDS the MAXIMUM size (128 * 1024 * 4)"};
    case ImageLimitGroup::Max896KiB:
      return {0xE0000, "The file size EXCEEDS the MAXIMUM size (128 * 1024 * 7)"};
    case ImageLimitGroup::Max12KiB:
      return {0x3000, "The file size EXCEEDS the MAXIMUM size (4 * 1024)"};
    case ImageLimitGroup::Max40KiB:
      return {0xA000, "The file size EXCEEDS the MAXIMUM size (40 * 1024)"};
    case ImageLimitGroup::Max2028KiB:
      return {0x1FB000, "The file size EXCEEDS the MAXIMUM size (2028 * 1024)"};
    case ImageLimitGroup::Max482KiB:
      break;
  }
  // Max482KiB, and any group value not listed above, falls through to 0x78800 bytes.
  return {0x78800, "The file size EXCEEDS the MAXIMUM size (2 * 1024 * 240)"};
}

Ending ImageSizeRefusal(const char* modelName, uint32_t length) {
  const ImageLimit limit = ImageLimitFor(modelName);
  // A length equal to the maximum passes: for Max512KiB, 0x80000 is accepted and 0x80001 is
  // refused.
  if (length > limit.maxLength) return {limit.tooLargeMessage, Outcome::ImageTooLarge};
  if (length < ImageMinimumFor(modelName)) {
    if (TraitsOfModel(modelName).sectorFlash) {
      return {msg::kImageBelowSectorMinimum, Outcome::ImageTooSmall};
    }
    return {msg::kImageEmpty, Outcome::ImageEmpty};
  }
  return {nullptr, Outcome::Success};
}
