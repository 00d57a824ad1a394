#include <windows.h>

#include "cli/run/open_failure_text.h"

std::string OpenFailureHint(const OpenFailure& failure) {
  // Windows opens a COM port for one program at a time and says "access denied"
  // to the next.
  if (failure.error == ERROR_ACCESS_DENIED || failure.error == ERROR_SHARING_VIOLATION) {
    return "Another program holds the port, or the device is not yours to open; end that "
           "program first.";
  }
  if (failure.error == ERROR_FILE_NOT_FOUND || failure.error == ERROR_PATH_NOT_FOUND) {
    return "No such port on this computer: plcburn-cli --list-ports shows the ports there are.";
  }
  return "";
}
