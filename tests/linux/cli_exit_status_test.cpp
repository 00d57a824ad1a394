// plcburn's exit status for every kind of final message, and its command line.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/exit_status.h"
#include "cli/options.h"
#include "cli/port_list.h"
#include "cli/terminal_operator.h"
#include "update/messages.h"

namespace {

// Each case pairs a final message and its caption with the status it must map to. The size-limit
// texts with different numbers, and port names that are empty or "pts/3", show that only the shape
// of the text decides. The last cases show that both text and caption count: the success text
// under ERROR, or with a trailing space, is UnknownEnd. "Information" and "INFORMATION" both count
// as success.
TEST(ExitStatus, EachKindOfEndHasItsOwnStatus) {
  struct Case {
    const char* text;
    const char* caption;
    ExitStatus status;
  };
  const Case cases[] = {
      {msg::kSuccessReplug, "Information", ExitStatus::Success},
      {msg::kSuccess, "INFORMATION", ExitStatus::Success},
      {"The file size EXCEEDS the MAXIMUM size (2028 * 1024)", "ERROR", ExitStatus::ImageRefused},
      {"The file size EXCEEDS the MAXIMUM size (4 * 1024)", "ERROR", ExitStatus::ImageRefused},
      {msg::kImageMissing, "ERROR", ExitStatus::ImageRefused},
      {msg::kImageBelowSectorMinimum, "ERROR", ExitStatus::ImageRefused},
      {"CANNOT open USB Port!!!", "ERROR", ExitStatus::LinkNotOpened},
      {"CANNOT open  Port!!!", "ERROR", ExitStatus::LinkNotOpened},
      {"CANNOT open pts/3 Port!!!", "ERROR", ExitStatus::LinkNotOpened},
      {"NO RESPONSE @ State 1", "ERROR", ExitStatus::PlcRefused},
      {"NO RESPONSE @ State 3", "ERROR", ExitStatus::PlcRefused},
      {"PLC in RUN MODE", "ERROR", ExitStatus::PlcRefused},
      {"PLC type is WRONG", "ERROR", ExitStatus::PlcRefused},
      {"UNKNOWN MESSAGE", "ERROR", ExitStatus::PlcRefused},
      {"UNKNOWN MESSAGE @ State 2", "ERROR", ExitStatus::PlcRefused},
      {"UNKNOWN ERROR CODE @ State 3", "ERROR", ExitStatus::PlcRefused},
      {msg::kRc7IsNotRc28, "ERROR", ExitStatus::PlcRefused},
      {msg::kPm7Pn7NoUpgrade, "ERROR", ExitStatus::PlcRefused},
      {msg::kRvNoDowngrade, "ERROR", ExitStatus::PlcRefused},
      {msg::kGateV09, "ERROR", ExitStatus::PlcRefused},
      {msg::kGateUnknown, "ERROR", ExitStatus::PlcRefused},
      {msg::kNoVersionReply, "ERROR", ExitStatus::BootloaderSilent},
      {msg::kNoEraseReply, "ERROR", ExitStatus::BootloaderSilent},
      {msg::kNoUpdateReply, "ERROR", ExitStatus::BootloaderSilent},
      {msg::kUpdateFailed, "ERROR", ExitStatus::TransferFailed},
      {msg::kFlashWriteError, "ERROR", ExitStatus::FlashWriteError},
      // Near misses of the success texts are no success.
      {"Firmware update is SUCCESSFUL ", "INFORMATION", ExitStatus::UnknownEnd},
      {msg::kSuccess, "ERROR", ExitStatus::UnknownEnd},
      {"", "ERROR", ExitStatus::UnknownEnd},
  };
  // The streamed text names the failing case in the test output, since the table holds no case
  // names.
  for (const Case& c : cases) {
    EXPECT_EQ(ExitStatusForMessage(c.text, c.caption), c.status) << '"' << c.text << '"';
  }
  // With no text and no caption at all, the result is UnknownEnd.
  EXPECT_EQ(ExitStatusForMessage(nullptr, nullptr), ExitStatus::UnknownEnd);
}

// Only the replug and power-cycle requests wait for the operator. The success-with-replug message
// and an error text are not prompts, though the first mentions replugging.
TEST(ExitStatus, OnlyTheTwoReconnectRequestsArePrompts) {
  EXPECT_TRUE(TerminalOperator::IsPrompt(msg::kReplugPrompt));
  EXPECT_TRUE(TerminalOperator::IsPrompt(msg::kPowerCyclePrompt));
  EXPECT_FALSE(TerminalOperator::IsPrompt(msg::kSuccessReplug));
  EXPECT_FALSE(TerminalOperator::IsPrompt("PLC type is WRONG"));
}

// Puts the program name in front as argv[0], so ParseOptions sees the arguments as a real command
// line, with the count matching the vector.
CliOptions Parse(std::vector<const char*> args) {
  args.insert(args.begin(), "plcburn");
  return ParseOptions(static_cast<int>(args.size()), args.data());
}

// Both the separate-value form ("--port /dev/pts/4") and the "=" form ("--transcript=t.log") are
// accepted. The bad lists cover a missing value, an empty value after "=", an unknown option that
// shares a known prefix, a stray word, an unknown short option, and quiet with verbose together.
TEST(CliOptions, ParsesEveryOptionAndRefusesWhatItDoesNotKnow) {
  const CliOptions all = Parse({"--port", "/dev/pts/4", "--yes", "--transcript=t.log"});
  EXPECT_TRUE(all.error.empty());
  EXPECT_EQ(all.port, "/dev/pts/4");
  EXPECT_EQ(all.transcript, "t.log");
  EXPECT_TRUE(all.yes);
  EXPECT_FALSE(all.listPorts);
  EXPECT_TRUE(Parse({"--list-ports"}).listPorts);
  EXPECT_TRUE(Parse({"-h"}).help);
  EXPECT_TRUE(Parse({"--version"}).version);
  EXPECT_TRUE(Parse({"-q"}).quiet);
  EXPECT_TRUE(Parse({"--verbose"}).verbose);
  for (const auto& bad : std::vector<std::vector<const char*>>{{"--port"},
                                                               {"--port="},
                                                               {"--transcript"},
                                                               {"--portx", "a"},
                                                               {"extra"},
                                                               {"-x"},
                                                               {"--quiet", "--verbose"}}) {
    // bad[0] names the rejected command line in the failure output.
    EXPECT_FALSE(Parse(bad).error.empty()) << bad[0];
  }
}

// Builds a fake /dev and /sys tree in a fresh temporary directory. ttyS1, whose sysfs type is 0,
// is left out, as are tty0 and null. ttyACM0 and ttyUSB1 are listed without any sysfs entry. The
// names come back sorted as text, so ttyS0 precedes ttyS10.
TEST(PortList, UartsTheKernelFoundAndEveryUsbSerialPortInTextOrder) {
  namespace fs = std::filesystem;
  char pattern[] = "/tmp/plcburn-ports-XXXXXX";
  const fs::path root = ::mkdtemp(pattern);
  const fs::path dev = root / "dev";
  fs::create_directories(dev);
  for (const char* name : {"ttyS0", "ttyS1", "ttyS10", "ttyUSB1", "ttyACM0", "tty0", "null"}) {
    // Writing one byte is enough to make each device name exist as a plain file.
    std::ofstream(dev / name).put('\0');
  }
  for (const auto& [name, type] : {std::pair{"ttyS0", "4"}, {"ttyS1", "0"}, {"ttyS10", "4"}}) {
    fs::create_directories(root / "sys" / "class" / "tty" / name);
    std::ofstream(root / "sys" / "class" / "tty" / name / "type") << type << "\n";
  }
  const auto ports = ListSerialPorts((root / "sys").string(), dev.string());
  std::vector<std::string> names;
  for (const auto& p : ports) names.push_back(fs::path(p).filename().string());
  EXPECT_EQ(names, (std::vector<std::string>{"ttyACM0", "ttyS0", "ttyS10", "ttyUSB1"}));
  fs::remove_all(root);
}

// A name under /dev loses that prefix and keeps any subdirectory ("pts/12"). Other paths are cut
// to their first nine characters: "/tmp/plcsim-link" becomes "/tmp/plcs".
TEST(PortList, DisplayNameFitsTheNineCharacterPortSlot) {
  EXPECT_EQ(PortDisplayName("/dev/ttyUSB0"), "ttyUSB0");
  EXPECT_EQ(PortDisplayName("/dev/pts/12"), "pts/12");
  EXPECT_EQ(PortDisplayName("/tmp/plcsim-link"), "/tmp/plcs");
  EXPECT_EQ(PortDisplayName(""), "");
}

}  // namespace
