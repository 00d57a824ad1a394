/*
 * Builds a person's view of a loaded image and turns it into one line. IdentifyImage loads the
 * image once, hashes the bytes whole and releases it. Describe escapes the name and tells a
 * missing or unhashed image apart from one with a digest.
 */
#include "cli/image/image_identity.h"

#include "cli/image/sha256.h"
#include "cli/text/safe_text.h"

ImageIdentity IdentifyImage(BuiltInImage& image, const char* model) {
  ImageIdentity identity;
  identity.model = model;
  identity.fileName = image.FileName();
  ImageBytes bytes;
  // An image counts as present only when Load succeeds and gives a non-null pointer; an empty
  // image with a pointer is present, with length 0.
  identity.present = image.Load(&bytes) && bytes.data != nullptr;
  if (identity.present) {
    identity.length = bytes.length;
    identity.sha256 = Sha256Hex(bytes.data, bytes.length);
  }
  // Release follows every Load, whether or not the load succeeded.
  image.Release();
  return identity;
}

std::string Describe(const ImageIdentity& identity) {
  const std::string name = PrintableName(identity.fileName);
  if (!identity.present) return name + " (missing)";
  const std::string size = name + ", " + std::to_string(identity.length) + " bytes";
  // A present image with no digest is an --image file kept only in part, because it exceeds the
  // model's limit.
  if (identity.sha256.empty()) return size + ", more than the model takes (not hashed)";
  return size + ", SHA-256 " + identity.sha256;
}
