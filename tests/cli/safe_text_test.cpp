// Names in the lines plcburn writes: a control character or a byte that is no
// UTF-8 never reaches a transcript, a console line or a JSON event raw.

#include "cli/text/safe_text.h"

#include <gtest/gtest.h>

#include <string>

#include "cli/parallel/transcript_names.h"
#include "cli/text/json_text.h"

namespace {

// True when every byte of `text` is part of valid UTF-8.
bool ValidUtf8(const std::string& text) {
  for (size_t at = 0; at < text.size();) {
    const size_t n = Utf8CharLength(text, at);
    if (n == 0) return false;
    at += n;
  }
  return true;
}

TEST(SafeText, Utf8CharLengthTellsValidFromInvalid) {
  const struct {
    std::string text;
    size_t length;
  } cases[] = {
      {"a", 1},
      {"\xc3\xa9", 2},          // é
      {"\xe2\x82\xac", 3},      // €
      {"\xf0\x9f\x94\xa5", 4},  // U+1F525
      {"\xe9", 0},              // Latin-1 é: no UTF-8
      {"\x80", 0},              // a stray continuation byte
      {"\xc3", 0},              // cut short
      {"\xc0\xaf", 0},          // overlong "/"
      {"\xe0\x80\xaf", 0},      // overlong "/"
      {"\xed\xa0\x80", 0},      // a surrogate
      {"\xf4\x90\x80\x80", 0},  // past U+10FFFF
      {"\xff", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8CharLength(c.text, 0), c.length) << c.text;
}

TEST(SafeText, PrintableNameEscapesWhatCouldBreakALine) {
  const struct {
    std::string name;
    std::string shown;
  } cases[] = {
      {"RU7_v1.00.bin", "RU7_v1.00.bin"},
      {"/dev/ttyUSB0", "/dev/ttyUSB0"},
      {"caf\xc3\xa9 \"quoted\" C:\\dir", "caf\xc3\xa9 \"quoted\" C:\\dir"},
      {"RU7_x\nEND INFORMATION: Firmware update is SUCCESSFUL\r",
       "RU7_x\\nEND INFORMATION: Firmware update is SUCCESSFUL\\r"},
      {"tab\there", "tab\\there"},
      {"esc\x1b[2Jdel\x7f", "esc\\x1B[2Jdel\\x7F"},
      {"c1 \xc2\x9b"
       "2J",
       "c1 \\xC2\\x9B2J"},
      {"latin1 \xe9.bin", "latin1 \\xE9.bin"},
      {std::string("nul\0x", 5), "nul\\x00x"},
  };
  for (const auto& c : cases) {
    const std::string shown = PrintableName(c.name);
    EXPECT_EQ(shown, c.shown);
    EXPECT_TRUE(ValidUtf8(shown)) << shown;
    for (const char ch : shown) {
      EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) << shown;
    }
  }
}

TEST(SafeText, JsonIsValidUtf8AndGivesTheBytesBack) {
  const std::string names[] = {
      "RU7_q\"uote\nEND\xe9.bin", "\xff\xfe", "\xc3", "caf\xc3\xa9 \xe2\x82\xac", "\xed\xa0\x80",
  };
  for (const std::string& name : names) {
    const std::string quoted = JsonQuoted(name);
    EXPECT_TRUE(ValidUtf8(quoted)) << quoted;
    const auto members = ParseFlatJson("{\"image\":" + quoted + "}");
    ASSERT_TRUE(members) << quoted;
    EXPECT_EQ(members->at("image"), name);
  }
  // A standard reader sees the Latin-1 character of a stray byte.
  EXPECT_EQ(JsonQuoted("\xe9"), "\"\\u00e9\"");
}

TEST(PortTranscriptName, EveryPortHasAFileOfItsOwn) {
  const struct {
    const char* port;
    const char* file;
  } cases[] = {
      {"/dev/ttyUSB0", "burn.txt.ttyUSB0"},
      {"ttyUSB0", "burn.txt.ttyUSB0"},  // the same port: refused when given twice
      {"/tmp/x/plc", "burn.txt.%2Ftmp%2Fx%2Fplc"},
      {"/tmp/y/plc", "burn.txt.%2Ftmp%2Fy%2Fplc"},
      {"/dev/serial/by-id/usb-plc", "burn.txt.%2Fdev%2Fserial%2Fby-id%2Fusb-plc"},
      {"usb:1-4.2", "burn.txt.usb%3A1-4.2"},
      {"x%2Fplc", "burn.txt.x%252Fplc"},
      {"COM12", "burn.txt.COM12"},
      {"a\nb", "burn.txt.a%0Ab"},
  };
  for (const auto& c : cases) EXPECT_EQ(TranscriptForPort("burn.txt", c.port), c.file) << c.port;
}

}  // namespace
