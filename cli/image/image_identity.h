#pragma once
// The built-in image as a person identifies it: model, file name, size and
// SHA-256; for --version, the header and the transcript.

#include <string>

#include "update/builtin_image.h"

struct ImageIdentity {
  bool present = false;
  std::string model;  // preset by the file name
  std::string fileName;
  uint64_t length = 0;  // an --image file may exceed what the worker takes
  std::string sha256;  // lower-case hex; empty for a file too large to take
};

// Loads and releases `image`; the model is the one its name preset.
ImageIdentity IdentifyImage(BuiltInImage& image, const char* model);

// "KQ200_v1.12.10_20220613_01.bin, 2076672 bytes, SHA-256 3a7b...", the name
// with its control characters escaped.
std::string Describe(const ImageIdentity& identity);
