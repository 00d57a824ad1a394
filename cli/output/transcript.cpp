/*
 * Writes the --transcript file: lines under one mutex, each made printable so that no name can
 * break a line. HeaderLine writes untimed "# key: value" lines; Bytes and Event add lines timed
 * from construction; Footer adds the END and EXIT lines, after which Line drops everything. The
 * file is fully buffered and flushed after headers, events and the footer, while byte lines wait
 * in the buffer.
 */
#include "cli/output/transcript.h"

#include "cli/os/output_file.h"
#include "cli/text/ascii_text.h"
#include "cli/text/safe_text.h"

Transcript::Transcript(std::FILE* file) : file_(file), start_(std::chrono::steady_clock::now()) {
  // Every block is a line; let the buffer take them, not a write per line.
  std::setvbuf(file_, nullptr, _IOFBF, 1 << 20);
}

// Closing the file also writes out what Bytes left in the buffer.
Transcript::~Transcript() { std::fclose(file_); }

Transcript* Transcript::Open(const std::string& path, const std::string& imagePath,
                             std::string& error) {
  std::FILE* file = OpenOutputFile("--transcript", path, imagePath, error);
  // The caller owns the returned object; deleting it closes the file.
  return file == nullptr ? nullptr : new Transcript(file);
}

void Transcript::Line(const std::string& text) {
  // After Footer, late lines from other threads are dropped so that END and EXIT stay last.
  if (ended_) return;
  // For example, 1.5 s after the start gives us = 1500000, written as "1.500000".
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::steady_clock::now() - start_)
                      .count();
  // One record a line, whatever a name in it holds.
  std::fprintf(file_, "%lld.%06lld %s\n", static_cast<long long>(us / 1000000),
               static_cast<long long>(us % 1000000), PrintableName(text).c_str());
}

void Transcript::HeaderLine(const std::string& key, const std::string& value) {
  std::lock_guard<std::mutex> hold(lock_);
  std::fprintf(file_, "# %s: %s\n", key.c_str(), PrintableName(value).c_str());
  std::fflush(file_);
}

void Transcript::Bytes(const char* direction, const uint8_t* data, uint32_t count) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string line(direction);
  // The direction, three characters a byte, and room for the quoted text.
  line.reserve(3 + 3 * size_t{count} + 32);
  for (uint32_t i = 0; i < count; ++i) {
    line += ' ';
    line += kHex[data[i] >> 4];
    line += kHex[data[i] & 0x0F];
  }
  // Frames and bootloader words also as the text they are.
  const std::string text = AsciiText(data, count);
  if (!text.empty()) line += "  \"" + text + "\"";
  // The hex line is built before the lock is taken, so other threads wait only for the write
  // itself.
  std::lock_guard<std::mutex> hold(lock_);
  Line(line);
}

void Transcript::Event(const char* what, const std::string& detail) {
  std::lock_guard<std::mutex> hold(lock_);
  Line(detail.empty() ? std::string(what) : std::string(what) + " " + detail);
  // Events are flushed at once so that they are in the file even if the process dies; byte lines
  // are not flushed here.
  std::fflush(file_);
}

void Transcript::Footer(const std::string& finalMessage, int exitStatus) {
  std::lock_guard<std::mutex> hold(lock_);
  Line("END " + finalMessage);
  Line("EXIT " + std::to_string(exitStatus));
  ended_ = true;
  std::fflush(file_);
}
