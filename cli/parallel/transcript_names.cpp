/*
 * Builds each port's transcript file name from the base name plus the port, keeping letters,
 * digits, ".", "_" and "-" and writing every other byte as %XX.
 */
#include "cli/parallel/transcript_names.h"

#include <cstdio>

std::string TranscriptForPort(const std::string& transcript, const std::string& port) {
  std::string whole = port;
  const std::string dev = "/dev/";
  // Only a single name directly under /dev/ is stripped, so /dev/ttyUSB0 gives ttyUSB0 while
  // /dev/serial/x keeps its whole path, escaped.
  if (whole.rfind(dev, 0) == 0 && whole.find('/', dev.size()) == std::string::npos) {
    whole.erase(0, dev.size());
  }
  std::string name;
  for (const char c : whole) {
    const unsigned char b = static_cast<unsigned char>(c);
    if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || c == '.' ||
        c == '_' || c == '-') {
      name += c;
    } else {
      char escaped[4];
      // Four bytes hold "%XX" and its terminator; a byte is at most 255, so %02X always gives
      // exactly two digits.
      std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned>(b));
      name += escaped;
    }
  }
  return transcript + "." + name;
}
