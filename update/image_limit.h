#pragma once
// The largest image each model accepts, and the message that refuses one too
// large, too small (protocol/image_span.h) or empty.

#include <cstdint>

#include "protocol/image_span.h"
#include "update/outcome.h"

struct ImageLimit {
  uint32_t maxLength;
  const char* tooLargeMessage;
};

// The limit of the group that `modelName`'s row names.
ImageLimit ImageLimitFor(const char* modelName);

// The message that refuses an image of `length` bytes for `modelName`; its
// text is null when the model takes it.
Ending ImageSizeRefusal(const char* modelName, uint32_t length);
