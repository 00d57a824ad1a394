// --json: every line one flat object that reads back as written; the watcher
// tells phases, retries and progress from the shared state as the worker
// leaves them.

#include "cli/json_events.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/shared_state.h"
#include "cli/json_text.h"

namespace {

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
    EXPECT_EQ(members->at("n"), "-12.5");
    for (const char c : JsonQuoted(text)) EXPECT_GE(static_cast<unsigned char>(c), 0x20u) << line;
  }
}

TEST(JsonText, WhatIsNoFlatObjectIsRefused) {
  for (const char* line : {"", "{", "{\"a\":1", "{\"a\":}", "{\"a\" 1}", "{\"a\":1}x", "[1]",
                           "{\"a\":\"b}", "{\"a\":\"\\u00zz\"}", "{\"a\":{}}"}) {
    EXPECT_FALSE(ParseFlatJson(line)) << line;
  }
  EXPECT_TRUE(ParseFlatJson("{}"));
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

  static void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(250)); }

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
    events.StartWatching();
    Settle();
    flashStatus = 1;  // erasing, with two failed attempts on the way
    totalErrCounter = 2;
    errCounter = 2;
    Settle();
    flashStatus = 2;
    progress = 40;  // a second after the first progress: told
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    events.StopWatching();
    events.Final("Firmware update is SUCCESSFUL", "INFORMATION");
    events.Exit(0);
  }
  const auto events = Events();
  std::vector<std::string> kinds;
  for (const auto& e : events) {
    EXPECT_EQ(e.at("port"), "/dev/ttyUSB3");
    EXPECT_TRUE(e.count("t"));
    kinds.push_back(e.at("event"));
  }
  const std::vector<std::string> expected = {"start", "phase",    "progress", "phase", "retry",
                                             "phase", "progress", "final",    "exit"};
  EXPECT_EQ(kinds, expected);
  ASSERT_EQ(events.size(), expected.size());
  EXPECT_EQ(events[0].at("sha256"), std::string(64, 'a'));
  EXPECT_EQ(events[0].at("size"), "65536");
  EXPECT_EQ(events[1].at("phase"), "Idle");
  EXPECT_EQ(events[3].at("phase"), "Erasing");
  EXPECT_EQ(events[4].at("total_errors"), "2");
  EXPECT_EQ(events[5].at("phase"), "Programming");
  EXPECT_EQ(events[6].at("percent"), "40");
  EXPECT_EQ(events[8].at("status"), "0");
}

// A reader knows only the three phases: anything else is told as idle.
TEST_F(JsonEventsTest, AnUnknownPhaseIsToldAsIdle) {
  flashStatus = 3;
  {
    JsonEvents events(out_, "p");
    events.StartWatching();
    Settle();
    events.StopWatching();
  }
  std::vector<std::string> phases;
  for (const auto& e : Events()) {
    if (e.at("event") == "phase") phases.push_back(e.at("phase"));
  }
  EXPECT_EQ(phases, std::vector<std::string>{"Idle"});
}

// Progress moving every tick is told at most once a second.
TEST_F(JsonEventsTest, ProgressAtMostOnceASecond) {
  {
    JsonEvents events(out_, "p");
    events.StartWatching();
    for (int percent = 1; percent <= 25; ++percent) {
      progress = percent;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    events.StopWatching();
  }
  std::vector<double> times;
  for (const auto& e : Events()) {
    if (e.at("event") == "progress") times.push_back(std::stod(e.at("t")));
  }
  ASSERT_GE(times.size(), 2u);
  EXPECT_LE(times.size(), 4u);
  for (size_t i = 1; i < times.size(); ++i) EXPECT_GE(times[i] - times[i - 1], 0.99);
}

class SilentPerson final : public Operator {
 public:
  void ShowMessage(const char*, const char*, MessageIcon) override {}
  void EnableStartControl(bool) override {}
  void StopElapsedTimer() override {}
  void WaitSeconds(unsigned) override {}
};

// The worker clears the counters right after its last message: attempts that
// failed just before it are told all the same, and before it.
TEST_F(JsonEventsTest, RetriesJustBeforeTheLastMessageAreToldBeforeIt) {
  {
    JsonEvents events(out_, "p");
    SilentPerson person;
    EventingOperator shown(person, events, "yes-option");
    events.StartWatching();
    Settle();
    totalErrCounter = 6;
    errCounter = 6;
    shown.ShowMessage("Firmware update is FAILED", "ERROR", MessageIcon::Error);
    totalErrCounter = 0;
    errCounter = 0;
    events.StopWatching();
  }
  std::vector<std::string> told;
  for (const auto& e : Events()) {
    if (e.at("event") == "retry") told.push_back("retry " + e.at("total_errors"));
    if (e.at("event") == "message") told.push_back("message " + e.at("text"));
  }
  EXPECT_EQ(told, (std::vector<std::string>{"retry 6", "message Firmware update is FAILED"}));
}

}  // namespace
