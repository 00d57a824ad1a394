#include "cli/os/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/text/safe_text.h"

namespace {

// Why a file with status `st` must not be written, or "" when it may.
std::string Refusal(const struct stat& st, const struct stat* image) {
  if (image != nullptr && st.st_dev == image->st_dev && st.st_ino == image->st_ino) {
    return "is the image file itself";
  }
  if (S_ISFIFO(st.st_mode)) return "is a FIFO, not a file: writing to it would wait for a reader";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
    return "is a device, not a file: it could be the PLC's port or a disk";
  }
  if (S_ISDIR(st.st_mode)) return "is a directory";
  if (!S_ISREG(st.st_mode)) return "is not a regular file";
  return "";
}

}  // namespace

std::FILE* OpenOutputFile(const char* option, const std::string& path, const std::string& imagePath,
                          std::string& error) {
  const std::string what = std::string(option) + " " + PrintableName(path) + ": ";
  struct stat imageStat {};
  const struct stat* image =
      !imagePath.empty() && ::stat(imagePath.c_str(), &imageStat) == 0 ? &imageStat : nullptr;
  // Look first, so that a device or FIFO is never even opened.
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    const std::string why = Refusal(st, image);
    if (!why.empty()) {
      error = what + why;
      return nullptr;
    }
  }
  // Then look again at what was opened, in case the path changed between:
  // O_NONBLOCK keeps a FIFO from blocking the open, and nothing is cut short
  // before that second look.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = what + (errno == ENXIO ? "is a FIFO or a device, not a file" : std::strerror(errno));
    return nullptr;
  }
  std::string why = ::fstat(fd, &st) == 0 ? Refusal(st, image) : std::strerror(errno);
  if (why.empty() && ::ftruncate(fd, 0) != 0) why = std::strerror(errno);
  if (why.empty() && ::fcntl(fd, F_SETFL, 0) != 0) why = std::strerror(errno);
  std::FILE* file = why.empty() ? ::fdopen(fd, "w") : nullptr;
  if (file == nullptr) {
    error = what + (why.empty() ? std::strerror(errno) : why);
    ::close(fd);
  }
  return file;
}
