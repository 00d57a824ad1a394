#pragma once
// A console's two outputs caught in temporary files: what the person at the
// terminal sees and the transcript's copy.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace clitest {

class ConsoleCapture {
 public:
  ConsoleCapture() : person(std::tmpfile()), script(std::tmpfile()) {
    EXPECT_NE(person, nullptr);
    EXPECT_NE(script, nullptr);
  }
  ~ConsoleCapture() {
    if (person != nullptr) std::fclose(person);
    if (script != nullptr) std::fclose(script);
  }
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  // Everything the person was shown so far.
  std::string Shown() const {
    std::rewind(person);
    std::string text;
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, person)) > 0;) text.append(chunk, n);
    return text;
  }

  std::FILE* const person;
  std::FILE* const script;
};

}  // namespace clitest
