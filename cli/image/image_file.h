#pragma once
// The image a run writes: the built-in one, or a file named with --image. A
// file's name presets the model exactly as the built-in image's name does.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cli/image/image_identity.h"
#include "update/builtin_image.h"

class ImageFile final : public BuiltInImage {
 public:
  // Reads the file at `path`; null with `error` set when it cannot serve as an
  // image: a directory, not a regular file, unreadable, or a name that names
  // no catalogue model. A symbolic link whose own name names no model is
  // named by the file it leads to (its FileName() is then that file's name).
  static std::unique_ptr<ImageFile> Open(const std::string& path, std::string* error);

  bool Load(ImageBytes* out) override;
  void Release() override {}
  const char* FileName() const override { return identity_.fileName.c_str(); }
  // The whole file's size and digest, also when only its start is kept.
  ImageIdentity Identity(const char* model) const;

 private:
  ImageFile() = default;
  ImageIdentity identity_;
  std::vector<uint8_t> bytes_;
};
