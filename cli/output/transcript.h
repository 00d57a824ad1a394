#pragma once
// The --transcript file: enough to diagnose a field problem from the file
// alone. A header (plcburn and image identity, wall-clock start), then one
// line per event with the seconds since the start:
//   0.012345 OPEN /tmp/plc -> /dev/pts/5
//   0.012400 SET 9600 7E1
//   0.013000 TX 3A 30 30 ...  ":006401590141"
//   0.020000 RX 06
//   1.500000 MESSAGE Information: Please REPLUG the USB Cable, ...
//   1.500100 PROMPT answered by --yes
//   1.500200 SHOWN waiting 5 s for the PLC to restart
// and a footer with the final message and the exit status. Block data is kept.
// A control character or a byte that is no UTF-8 in a line (from a file or
// port name) is written escaped, so no name can add a line.
// Written from the worker, the display and the signal thread: one lock.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

class Transcript {
 public:
  ~Transcript();
  Transcript(const Transcript&) = delete;
  Transcript& operator=(const Transcript&) = delete;

  // Refuses what OpenOutputFile refuses (the image, a FIFO, a device such as
  // the port itself); `imagePath` is the --image file or empty. Null with
  // `error` set when refused or not writable.
  static Transcript* Open(const std::string& path, const std::string& imagePath,
                          std::string& error);

  // "key: value" lines before the first event.
  void HeaderLine(const std::string& key, const std::string& value);
  void Bytes(const char* direction, const uint8_t* data, uint32_t count);
  void Event(const char* what, const std::string& detail);
  void Footer(const std::string& finalMessage, int exitStatus);

 private:
  explicit Transcript(std::FILE* file);
  void Line(const std::string& text);  // with lock_ held

  std::FILE* file_;
  std::chrono::steady_clock::time_point start_;
  std::mutex lock_;
  bool ended_ = false;
};
