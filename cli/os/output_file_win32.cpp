/*
 * Opens the transcript file on Windows, refusing anything that is not a disk file. The path is
 * first checked by name for device names and by attributes for a directory, then opened without
 * truncation. Only once the handle proves to be a disk file and not the image is the file cut to
 * zero length and wrapped in a C FILE; each refusal closes the handle first.
 */
#include "cli/os/output_file.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cctype>

#include "cli/os/process_env.h"
#include "cli/text/safe_text.h"

namespace {

// COM3, NUL, CON, LPT1, ... name a device in any folder and with any
// extension; \\.\ and \\?\ paths may name one too. Such a path is never opened.
bool NamesDevice(const std::string& path) {
  if (path.rfind("\\\\.\\", 0) == 0 || path.rfind("\\\\?\\", 0) == 0) return true;
  const size_t slash = path.find_last_of("\\/:");
  std::string base = path.substr(slash == std::string::npos ? 0 : slash + 1);
  // The base is cut at its first dot and its trailing spaces dropped, so an extension or padding
  // cannot hide a reserved name. Example: "C:\logs\Com3.log" gives "Com3.log", then "Com3", then
  // "COM3" after the upper-casing below, which the COM test matches.
  base = base.substr(0, base.find('.'));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (char& c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const char* name : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
    if (base == name) return true;
  }
  // Only a single digit from 1 to 9 after COM or LPT counts, so "COM10" and "COM0" are not taken
  // for device names here.
  return base.size() == 4 && (base.rfind("COM", 0) == 0 || base.rfind("LPT", 0) == 0) &&
         base[3] >= '1' && base[3] <= '9';
}

// Compares the opened handle with the image by volume serial number and file index, which name one
// file whatever path or link reaches it; the image is opened with no access rights and full
// sharing just to read that identity. An image that cannot be opened counts as another file.
bool SameFile(HANDLE a, const std::string& imagePath) {
  if (imagePath.empty()) return false;
  const HANDLE image =
      CreateFileA(imagePath.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (image == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION x{}, y{};
  const bool same = GetFileInformationByHandle(a, &x) && GetFileInformationByHandle(image, &y) &&
                    x.dwVolumeSerialNumber == y.dwVolumeSerialNumber &&
                    x.nFileIndexHigh == y.nFileIndexHigh && x.nFileIndexLow == y.nFileIndexLow;
  CloseHandle(image);
  return same;
}

}  // namespace

std::FILE* OpenOutputFile(const char* option, const std::string& path, const std::string& imagePath,
                          std::string& error) {
  const std::string what = std::string(option) + " " + PrintableName(path) + ": ";
  if (NamesDevice(path)) {
    error = what + "is a device, not a file: it could be the PLC's port";
    return nullptr;
  }
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    error = what + "is a directory";
    return nullptr;
  }
  // Opened without cutting it short, so that a refusal leaves it as it was.
  const HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = what + OsErrorText(LastOsError());
    return nullptr;
  }
  std::string why;
  // FILE_TYPE_DISK rules out consoles, pipes and character devices that the name check could miss.
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    why = "is a device or a pipe, not a file";
  } else if (SameFile(handle, imagePath)) {
    why = "is the image file itself";
  } else if (!SetEndOfFile(handle)) {
    why = OsErrorText(LastOsError());
  }
  if (!why.empty()) {
    CloseHandle(handle);
    error = what + why;
    return nullptr;
  }
  // Once _open_osfhandle succeeds the descriptor owns the handle and _close releases both; only
  // when it fails is the handle closed directly.
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY);
  std::FILE* file = fd >= 0 ? _fdopen(fd, "w") : nullptr;
  if (file == nullptr) {
    if (fd >= 0) {
      _close(fd);
    } else {
      CloseHandle(handle);
    }
    error = what + "cannot be written";
  }
  return file;
}
