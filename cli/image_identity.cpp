/*
 * Loads an image once, hashes its bytes and releases it to fill an identity, and writes that
 * identity as name, size and digest on one line.
 */
#include "cli/image_identity.h"

#include "cli/sha256.h"

ImageIdentity IdentifyImage(BuiltInImage& image, const char* model) {
  ImageIdentity identity;
  identity.model = model;
  identity.fileName = image.FileName();
  ImageBytes bytes;
  // Length and digest are filled only when Load succeeds with a non-null pointer.
  identity.present = image.Load(&bytes) && bytes.data != nullptr;
  if (identity.present) {
    identity.length = bytes.length;
    identity.sha256 = Sha256Hex(bytes.data, bytes.length);
  }
  image.Release();
  return identity;
}

std::string Describe(const ImageIdentity& identity) {
  if (!identity.present) return identity.fileName + " (missing)";
  return identity.fileName + ", " + std::to_string(identity.length) + " bytes, SHA-256 " +
         identity.sha256;
}
