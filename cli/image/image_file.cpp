#include "cli/image/image_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "catalogue/catalogue.h"
#include "cli/image/sha256.h"
#include "cli/text/safe_text.h"
#include "update/image_limit.h"
#include "update/preset.h"

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

std::string KnownModels() {
  std::string list;
  for (const auto& name : plcList) (list += ' ') += name;
  return list;
}

}  // namespace

std::unique_ptr<ImageFile> ImageFile::Open(const std::string& path, std::string* error) {
  namespace fs = std::filesystem;
  const std::string what = "--image " + PrintableName(path) + ": ";
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (fs::is_directory(status)) {
    *error = what + "is a directory, not an image file";
    return nullptr;
  }
  if (fs::exists(status) && !fs::is_regular_file(status)) {
    // A device or a pipe has no length to check against the model's limit.
    *error = what + "is not a regular file";
    return nullptr;
  }
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    *error = what + "cannot be read: " + std::strerror(errno);
    return nullptr;
  }

  std::unique_ptr<ImageFile> image(new ImageFile);
  image->identity_.fileName = fs::path(path).filename().string();
  const char* model = ModelNamedByImage(image->identity_.fileName.c_str());
  if (model == nullptr && fs::is_symlink(fs::symlink_status(path, ec))) {
    // A link such as current.bin -> RU7_v1.00.bin: the file it leads to names the model.
    const std::string target = fs::canonical(path, ec).filename().string();
    if (!ec && ModelNamedByImage(target.c_str()) != nullptr) {
      image->identity_.fileName = target;
      model = ModelNamedByImage(target.c_str());
    }
  }
  if (model == nullptr) {
    *error = what + "the file name names no PLC model: it must start with a model name and '_' " +
             "(for example KQ200_v1.12.10_20220613_01.bin); models:" + KnownModels();
    return nullptr;
  }

  // Only one byte past the model's limit is kept: enough for the worker to
  // refuse the image with its own message, and a file of 4 GiB or more cannot
  // wrap the 32-bit length into one that the model accepts. A file known to
  // be too large is not read further, nor hashed: its refusal comes at once.
  const uint64_t keep = uint64_t{ImageLimitFor(model).maxLength} + 1;
  const uint64_t size = fs::file_size(path, ec);
  const bool tooLarge = !ec && size >= keep;
  Sha256 sha;
  uint8_t chunk[1 << 16];
  while (!tooLarge || image->bytes_.size() < keep) {
    const size_t got = std::fread(chunk, 1, sizeof chunk, file.get());
    if (got == 0) break;
    if (!tooLarge) sha.Update(chunk, got);
    const uint64_t room = keep - std::min<uint64_t>(keep, image->bytes_.size());
    image->bytes_.insert(image->bytes_.end(), chunk, chunk + std::min<uint64_t>(room, got));
    image->identity_.length += got;
  }
  if (std::ferror(file.get())) {
    *error = what + "cannot be read: " + std::strerror(errno);
    return nullptr;
  }
  if (tooLarge) {
    image->identity_.length = size;
    return image;
  }
  image->identity_.sha256 = sha.FinishHex();
  return image;
}

bool ImageFile::Load(ImageBytes* out) {
  // An empty file is an image of no bytes, for the worker to refuse as such,
  // not a missing one.
  static const uint8_t kNoBytes = 0;
  out->data = bytes_.empty() ? &kNoBytes : bytes_.data();
  out->length = static_cast<uint32_t>(bytes_.size());
  return true;
}

ImageIdentity ImageFile::Identity(const char* model) const {
  ImageIdentity identity = identity_;
  identity.present = true;
  identity.model = model;
  return identity;
}
