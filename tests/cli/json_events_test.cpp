// --json: every line one flat object that reads back as written; the core's
// reports told as events, progress at most once a second and its end always.

#include "cli/run/json_events.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/shared_state.h"
#include "cli/text/json_text.h"

namespace {

// Each text goes through JsonQuoted and back through ParseFlatJson unchanged: empty, quote,
// backslash and slash, control bytes, a path with colons, and UTF-8 bytes.
TEST(JsonText, EveryTextReadsBackAsWritten) {
  const std::string texts[] = {
      "",
      "RV V4.xx CAN NOT downgrade to V3.xx ",  // the trailing space is the system's
      "quote \" backslash \\ slash /",
      std::string("control \x01\x1f tab\t line\r\n", 22),
      "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0",
      "caf\xc3\xa9",
  };
  for (const std::string& text : texts) {
    const std::string line = "{\"text\":" + JsonQuoted(text) + ",\"n\":-12.5}";
    const auto members = ParseFlatJson(line);
    ASSERT_TRUE(members) << line;
    EXPECT_EQ(members->at("text"), text);
    // ParseFlatJson keeps each value as its text, so the number comes back as "-12.5".
    EXPECT_EQ(members->at("n"), "-12.5");
    // No quoted byte may fall below 0x20, so control characters, CR and LF included, must be
    // escaped and an event never spans two lines. The cast keeps UTF-8 bytes above 0x7F from
    // reading as negative.
    for (const char c : JsonQuoted(text)) EXPECT_GE(static_cast<unsigned char>(c), 0x20u) << line;
  }
}

TEST(JsonText, WhatIsNoFlatObjectIsRefused) {
  for (const char* line : {"", "{", "{\"a\":1", "{\"a\":}", "{\"a\" 1}", "{\"a\":1}x", "[1]",
                           "{\"a\":\"b}", "{\"a\":\"\\u00zz\"}", "{\"a\":{}}"}) {
    EXPECT_FALSE(ParseFlatJson(line)) << line;
  }
  EXPECT_TRUE(ParseFlatJson("{}"));
  // Whitespace around every token is allowed.
  EXPECT_TRUE(ParseFlatJson(" { \"a\" : 1 , \"b\" : \"c\" } "));
}

class JsonEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSharedState();
    out_ = std::tmpfile();
    ASSERT_NE(out_, nullptr);
  }
  void TearDown() override {
    std::fclose(out_);
    ResetSharedState();
  }

  std::vector<std::map<std::string, std::string>> Events() {
    std::vector<std::map<std::string, std::string>> events;
    std::rewind(out_);
    char line[4096];
    // Each event must be one whole line. A line longer than the 4095 bytes fgets takes here would
    // be split and fail the newline check.
    while (std::fgets(line, sizeof line, out_) != nullptr) {
      std::string text(line);
      EXPECT_EQ(text.back(), '\n');
      text.pop_back();
      auto members = ParseFlatJson(text);
      EXPECT_TRUE(members) << text;
      if (members) events.push_back(*members);
    }
    return events;
  }

  std::FILE* out_ = nullptr;
};

TEST_F(JsonEventsTest, ARunToldInOrderWithItsPort) {
  {
    JsonEvents events(out_, "/dev/ttyUSB3");
    ImageIdentity image;
    image.present = true;
    image.model = "RU7";
    image.fileName = "RU7_v1.bin";
    image.length = 65536;
    image.sha256 = std::string(64, 'a');
    events.Start("1.0.0", "RU7", image);
    // RunStarting is told as a phase event naming Idle, which is why the second event is a phase.
    events.RunStarting();
    // Set before the retry so that its total_errors member reads 2 alongside its own error count.
    totalErrCounter = 2;
    events.Retry({Command::BootVersion, AttemptFailure::NoAnswer, 2, 6});
    events.Phase(1, 0);
    // Entering phase 2 is told as Programming with a percent of 0, and the progress that follows
    // within a second is held back.
    events.Phase(2, 0);
    events.Progress(40);  // within a second of the phase: not told
    events.Progress(100);  // the end: told at once
    events.Final("Firmware update is SUCCESSFUL", "INFORMATION", "success");
    events.Exit(0);
  }
  const auto events = Events();
  std::vector<std::string> kinds;
  for (const auto& e : events) {
    EXPECT_EQ(e.at("port"), "/dev/ttyUSB3");
    EXPECT_TRUE(e.count("t"));
    kinds.push_back(e.at("event"));
  }
  const std::vector<std::string> expected = {"start", "phase",    "retry", "phase",
                                             "phase", "progress", "final", "exit"};
  EXPECT_EQ(kinds, expected);
  ASSERT_EQ(events.size(), expected.size());
  EXPECT_EQ(events[0].at("sha256"), std::string(64, 'a'));
  EXPECT_EQ(events[0].at("size"), "65536");
  EXPECT_EQ(events[1].at("phase"), "Idle");
  // The command BootVersion appears as VERSION.
  EXPECT_EQ(events[2].at("command"), "VERSION");
  EXPECT_EQ(events[2].at("why"), "no answer");
  EXPECT_EQ(events[2].at("errors"), "2");
  EXPECT_EQ(events[2].at("total_errors"), "2");
  EXPECT_EQ(events[3].at("phase"), "Erasing");
  EXPECT_EQ(events[4].at("phase"), "Programming");
  EXPECT_EQ(events[4].at("percent"), "0");
  EXPECT_EQ(events[5].at("percent"), "100");
  EXPECT_EQ(events[6].at("outcome"), "success");
  EXPECT_EQ(events[7].at("status"), "0");
}

// A reader knows only the three phases: anything else is told as idle.
TEST_F(JsonEventsTest, AnUnknownPhaseIsToldAsIdle) {
  {
    JsonEvents events(out_, "p");
    // 3 is one past the last phase, Programming.
    events.Phase(3, 0);
  }
  std::vector<std::string> phases;
  for (const auto& e : Events()) {
    if (e.at("event") == "phase") phases.push_back(e.at("phase"));
  }
  EXPECT_EQ(phases, std::vector<std::string>{"Idle"});
}

// Progress moving every tick is told at most once a second; its end at once.
TEST_F(JsonEventsTest, ProgressAtMostOnceASecondAndItsEndAlways) {
  {
    JsonEvents events(out_, "p");
    // Twenty-five ticks 100 ms apart span about 2.5 s. The first is told, then about one a second,
    // then 100, so three to five events in all.
    for (int percent = 1; percent <= 25; ++percent) {
      events.Progress(percent);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    events.Progress(100);
  }
  std::vector<double> times;
  std::vector<std::string> percents;
  for (const auto& e : Events()) {
    if (e.at("event") != "progress") continue;
    times.push_back(std::stod(e.at("t")));
    percents.push_back(e.at("percent"));
  }
  ASSERT_GE(times.size(), 3u);
  EXPECT_LE(times.size(), 5u);
  // The last gap is left out because 100 is told at once, however soon after the one before.
  for (size_t i = 1; i + 1 < times.size(); ++i) EXPECT_GE(times[i] - times[i - 1], 0.99);
  EXPECT_EQ(percents.front(), "1");
  EXPECT_EQ(percents.back(), "100");
}

}  // namespace
