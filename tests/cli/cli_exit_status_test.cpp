// plcburn's exit status for every kind of final message, and its command line.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/image/sha256.h"
#include "cli/links/verbose_link.h"
#include "cli/options.h"
#include "cli/ports/tty_candidates.h"
#include "cli/run/exit_status.h"
#include "cli/run/terminal_operator.h"
#include "link/serial_ports.h"
#include "update/messages.h"

namespace {

namespace fs = std::filesystem;

// The kind of end the worker gives with its final message decides the status;
// every kind is in the table, so a kind added without a status shows here.
TEST(ExitStatus, EachKindOfEndHasItsOwnStatus) {
  // Several outcomes share one status: all four image refusals give ImageRefused, and the seven
  // refusals from HandshakeFailed to RestartRequestFailed give PlcRefused. Prompt gives
  // UnknownEnd.
  const std::pair<Outcome, ExitStatus> table[] = {
      {Outcome::Prompt, ExitStatus::UnknownEnd},
      {Outcome::Success, ExitStatus::Success},
      {Outcome::ImageMissing, ExitStatus::ImageRefused},
      {Outcome::ImageTooLarge, ExitStatus::ImageRefused},
      {Outcome::ImageTooSmall, ExitStatus::ImageRefused},
      {Outcome::ImageEmpty, ExitStatus::ImageRefused},
      {Outcome::LinkNotOpened, ExitStatus::LinkNotOpened},
      {Outcome::HandshakeFailed, ExitStatus::PlcRefused},
      {Outcome::RunMode, ExitStatus::PlcRefused},
      {Outcome::PlcTypeWrong, ExitStatus::PlcRefused},
      {Outcome::IdCheckFailed, ExitStatus::PlcRefused},
      {Outcome::VariantRefused, ExitStatus::PlcRefused},
      {Outcome::BootloaderVersionRefused, ExitStatus::PlcRefused},
      {Outcome::RestartRequestFailed, ExitStatus::PlcRefused},
      {Outcome::NoBootloader, ExitStatus::NoBootloader},
      {Outcome::BootloaderSilent, ExitStatus::BootloaderSilent},
      {Outcome::TransferFailed, ExitStatus::TransferFailed},
      {Outcome::FlashWriteError, ExitStatus::FlashWriteError},
  };
  // This is ASSERT, not EXPECT. When an Outcome is added or removed, the count no longer equals
  // kOutcomeCount and the loop is skipped, so the failure points at the table rather than at one
  // mapping.
  ASSERT_EQ(std::size(table), static_cast<size_t>(kOutcomeCount));
  for (const auto& [outcome, status] : table) {
    // OutcomeName in the message tells which kind mapped to the wrong status.
    EXPECT_EQ(ExitStatusFor(outcome), status) << OutcomeName(outcome);
  }
}

// ParseOptions takes argc and argv as main gets them, so the program name goes first as argv[0];
// the vector keeps the pointers alive for the call.
CliOptions Parse(std::vector<const char*> args) {
  args.insert(args.begin(), "plcburn");
  return ParseOptions(static_cast<int>(args.size()), args.data());
}

TEST(CliOptions, ParsesEveryOptionAndRefusesWhatItDoesNotKnow) {
  // Both forms of a valued option are accepted: the value as the next argument (--port) or after
  // '=' (--transcript).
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
  // These are refused in turn: a valued option last with no value, an empty value after '=', a
  // longer name that only starts with a known option, a bare argument, an unknown short option,
  // and --quiet together with --verbose.
  for (const auto& bad : std::vector<std::vector<const char*>>{{"--port"},
                                                               {"--port="},
                                                               {"--transcript"},
                                                               {"--portx", "a"},
                                                               {"extra"},
                                                               {"-x"},
                                                               {"--quiet", "--verbose"}}) {
    EXPECT_FALSE(Parse(bad).error.empty()) << bad[0];
  }
}

TEST(PortList, UartsTheKernelFoundAndEveryUsbSerialPortInTextOrder) {
  char pattern[] = "/tmp/plcburn-ports-XXXXXX";
  const fs::path root = ::mkdtemp(pattern);
  const fs::path dev = root / "dev";
  fs::create_directories(dev);
  // The entries are empty plain files, not devices. tty0 and null are there to show that names
  // which are not serial ports stay out of the list.
  for (const char* name : {"ttyS0", "ttyS1", "ttyS10", "ttyUSB1", "ttyACM0", "tty0", "null"}) {
    std::ofstream(dev / name).put('\0');
  }
  // Kernel UARTs are judged by their type attribute, so ttyS1 with type 0 drops out. ttyUSB1 and
  // ttyACM0 are listed with no sys entry at all.
  for (const auto& [name, type] : {std::pair{"ttyS0", "4"}, {"ttyS1", "0"}, {"ttyS10", "4"}}) {
    fs::create_directories(root / "sys" / "class" / "tty" / name);
    std::ofstream(root / "sys" / "class" / "tty" / name / "type") << type << "\n";
  }
  const auto ports = ListSerialPorts((root / "sys").string(), dev.string());
  std::vector<std::string> names;
  for (const auto& p : ports) names.push_back(fs::path(p).filename().string());
  // The order is plain text, not numeric: ttyS10 comes right after ttyS0, and ttyACM0 comes before
  // both.
  EXPECT_EQ(names, (std::vector<std::string>{"ttyACM0", "ttyS0", "ttyS10", "ttyUSB1"}));
  fs::remove_all(root);
}

// A fake /sys and /dev: ttyS0 is the kernel's console by its own attribute,
// ttyS1 by console/active, ttyUSB1 stands for plcburn's own terminal (a link to
// a real character device, whose number is "ours").
class PortChoice : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/plcburn-choice-XXXXXX";
    root_ = ::mkdtemp(pattern);
    fs::create_directories(root_ / "dev");
    for (const char* uart : {"ttyS0", "ttyS1", "ttyS2"}) {
      std::ofstream(root_ / "dev" / uart).put('\0');
      fs::create_directories(tty() / uart);
      // Every UART gets type 4, so only the console and own-terminal rules can remove one.
      std::ofstream(tty() / uart / "type") << "4\n";
    }
    std::ofstream(tty() / "ttyS0" / "console") << "Y\n";
    // ttyS2's console attribute reads N, so it is not the console and stays a candidate.
    std::ofstream(tty() / "ttyS2" / "console") << "N\n";
    fs::create_directories(tty() / "console");
    // console/active names ttyS1 among other entries, and ttyS1 is still refused.
    std::ofstream(tty() / "console" / "active") << "tty0 ttyS1\n";
    fs::create_symlink("/dev/null", root_ / "dev" / "ttyUSB1");
    struct stat st {};
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    // stat follows the link to /dev/null, so own_ holds the device number that ttyUSB1 resolves
    // to.
    own_ = {st.st_rdev};
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path tty() const { return root_ / "sys" / "class" / "tty"; }
  // Points ChooseDefaultPort at the fake trees. When there is no single choice it returns an empty
  // path and fills error.
  std::string Choose(std::string& error) const {
    return ChooseDefaultPort((root_ / "sys").string(), (root_ / "dev").string(), own_, error);
  }
  fs::path root_;
  std::vector<dev_t> own_;
};

// ttyS0 and ttyS1 are consoles and ttyUSB1 is the own terminal, which leaves ttyS2 as the only
// candidate.
TEST_F(PortChoice, NeverTheConsoleNorItsOwnTerminal) {
  std::string error;
  EXPECT_EQ(Choose(error), (root_ / "dev" / "ttyS2").string()) << error;
}

// --all takes every candidate, and still never the console or its own terminal.
TEST_F(PortChoice, AllTakesEveryCandidateButNeverTheConsole) {
  // ttyACM0 has no sys entry yet becomes a candidate, and the result comes back in text order.
  std::ofstream(root_ / "dev" / "ttyACM0").put('\0');
  EXPECT_EQ(CandidatePorts((root_ / "sys").string(), (root_ / "dev").string(), own_),
            (std::vector<std::string>{(root_ / "dev" / "ttyACM0").string(),
                                      (root_ / "dev" / "ttyS2").string()}));
}

TEST_F(PortChoice, NoneOrSeveralCandidatesStopWithTheirList) {
  std::ofstream(root_ / "dev" / "ttyACM0").put('\0');
  std::string error;
  EXPECT_EQ(Choose(error), "");
  EXPECT_NE(error.find((root_ / "dev" / "ttyACM0").string()), std::string::npos) << error;
  EXPECT_NE(error.find((root_ / "dev" / "ttyS2").string()), std::string::npos) << error;
  // The refusal also lists ttyS0 with the reason it was passed over.
  EXPECT_NE(error.find("ttyS0 (the kernel's console"), std::string::npos) << error;
  fs::remove(root_ / "dev" / "ttyACM0");
  // With both candidates gone nothing is left, and the message says so instead of giving a list.
  fs::remove(root_ / "dev" / "ttyS2");
  error.clear();
  EXPECT_EQ(Choose(error), "");
  EXPECT_NE(error.find("no serial port to choose"), std::string::npos) << error;
}

// The 1000-byte input spans fifteen full 64-byte blocks and a partial one, so both the per-block
// loop and the final padding are exercised.
TEST(Sha256, KnownDigests) {
  const auto hex = [](const std::string& s) {
    return Sha256Hex(reinterpret_cast<const uint8_t*>(s.data()), s.size());
  };
  EXPECT_EQ(hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // 56 bytes: the length no longer fits the first padded block.
  EXPECT_EQ(hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  EXPECT_EQ(hex(std::string(1000, 'a')),
            "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3");
}

// Printable text is shown without its trailing CR LF. Other bytes go as spaced hex, cut after 16
// with "...". A lone 0x06 is labelled ACK, and no bytes at all read "nothing".
TEST(VerboseBytes, AsAPersonReadsThem) {
  const auto shown = [](const std::string& s) {
    return VerboseLink::Readable(reinterpret_cast<const uint8_t*>(s.data()),
                                 static_cast<uint32_t>(s.size()));
  };
  EXPECT_EQ(shown(":0003156A00017D\r\n"), ":0003156A00017D");
  EXPECT_EQ(shown("VERSION"), "VERSION");
  EXPECT_EQ(shown(std::string("\x02\x01\xFE", 3)), "02 01 FE");
  EXPECT_EQ(shown(std::string(20, '\x02')), "02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 ...");
  EXPECT_EQ(shown("\x06"), "06 (ACK)");
  EXPECT_EQ(shown(""), "nothing");
}

TEST(PortList, DisplayNameFitsTheNineCharacterPortSlot) {
  EXPECT_EQ(TtyDisplayName("/dev/ttyUSB0"), "ttyUSB0");
  EXPECT_EQ(TtyDisplayName("/dev/pts/12"), "pts/12");
  // Paths outside /dev are cut to nine characters, giving "/tmp/plcs", while /dev/pts names keep
  // their pts/ part.
  EXPECT_EQ(TtyDisplayName("/tmp/plcsim-link"), "/tmp/plcs");
  EXPECT_EQ(TtyDisplayName(""), "");
}

}  // namespace
