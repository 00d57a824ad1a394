#pragma once
// The guards a line puts on the image before anything is sent: its SHA-256
// (--expect-sha256) and the model its name presets (--model). Each returns
// the refusal, or "" when the image passes.

#include <string>

#include "cli/image/image_identity.h"

std::string Sha256Refusal(const std::string& expectedHex, const ImageIdentity& identity);
std::string ModelRefusal(const std::string& assertedModel, const ImageIdentity& identity);
