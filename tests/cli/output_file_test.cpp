// The transcript's path: only a new file or a previous regular file is
// written; the image (through any name), a FIFO, a device or a directory is
// refused without being changed, and a FIFO never blocks the refusal.

#include "cli/os/output_file.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "cli/ports/refused_ports.h"

namespace {

namespace fs = std::filesystem;

class OutputFileTest : public ::testing::Test {
 protected:
  // The image is 64 KiB of 0x5A, so any write through a refused path would show in the final
  // comparison.
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("plcburn-output-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    image_ = (dir_ / "RU7_victim.bin").string();
    std::ofstream(image_, std::ios::binary) << std::string(65536, '\x5A');
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
  }

  fs::path dir_;
  std::string image_;
};

TEST_F(OutputFileTest, WhatIsNoFileOfOursIsRefusedUnchanged) {
  const std::string d = dir_.string();
  // Symlink, hard link and a path through .. are three other names for the image. The hard link
  // has its own path, so the refusal cannot rest on comparing names alone.
  fs::create_symlink(image_, d + "/symlink.bin");
  fs::create_hard_link(image_, d + "/hardlink.bin");
  // Opening a FIFO for writing waits for a reader, so the one-second bound checked below shows the
  // refusal comes without such an open.
  ASSERT_EQ(::mkfifo((d + "/fifo").c_str(), 0600), 0);
  fs::create_directory(d + "/folder");
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = d + "/socket";
  // address was zeroed and at most size-1 bytes are copied, so sun_path stays terminated.
  socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
  // bind creates the socket's file, an entry that is neither a FIFO, a device, a directory nor a
  // regular file.
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  const struct {
    std::string path;
    const char* reason;
  } cases[] = {
      {image_, "is the image file itself"},
      {d + "/symlink.bin", "is the image file itself"},
      {d + "/hardlink.bin", "is the image file itself"},
      {d + "/../" + dir_.filename().string() + "/RU7_victim.bin", "is the image file itself"},
      {d + "/fifo", "is a FIFO"},
      {"/dev/null", "is a device"},
      {d + "/folder", "is a directory"},
      {socketPath, "is not a regular file"},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto begin = std::chrono::steady_clock::now();
    std::FILE* file = OpenOutputFile("--transcript", c.path, image_, error);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(1)) << c.path;
    EXPECT_EQ(file, nullptr) << c.path;
    if (file != nullptr) std::fclose(file);
    // Every refusal starts with the option's name and the path as given, then ": ".
    EXPECT_EQ(error.rfind("--transcript " + c.path + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  ::close(sock);
  // No attempt changed the image's bytes.
  EXPECT_EQ(Read(image_), std::string(65536, '\x5A'));
}

TEST_F(OutputFileTest, ANewFileOrAPreviousTranscriptIsWritten) {
  const std::string previous = (dir_ / "burn.txt").string();
  // This is longer than what is written next, so reading back exactly "new\n" shows the old
  // content was cut, not overwritten in place.
  std::ofstream(previous) << "an older, longer transcript\n";
  for (const std::string& path : {previous, (dir_ / "new.txt").string()}) {
    std::string error;
    std::FILE* file = OpenOutputFile("--transcript", path, image_, error);
    ASSERT_NE(file, nullptr) << error;
    std::fputs("new\n", file);
    std::fclose(file);
    EXPECT_EQ(Read(path), "new\n");
  }
  // The built-in image has no file to protect.
  std::string error;
  // An empty image path means there is no file to compare against, so the previous transcript is
  // opened.
  std::FILE* file = OpenOutputFile("--transcript", previous, "", error);
  ASSERT_NE(file, nullptr) << error;
  std::fclose(file);
}

TEST(PortChecks, OnePortTwiceOrOwnTerminalIsRefused) {
  const std::string here =
      fs::temp_directory_path() / ("plcburn-ports-" + std::to_string(::getpid()));
  // Two different files with the same last name, plc, must not count as one port.
  fs::create_directories(here + "/x");
  fs::create_directories(here + "/y");
  std::ofstream(here + "/x/plc") << "";
  std::ofstream(here + "/y/plc") << "";
  fs::create_symlink(here + "/x/plc", here + "/alias");
  // Sameness follows the file, not the spelling. A link, a .. detour and a bare name under /dev
  // all match, a path that does not exist matches its own .. spelling, and usb: names compare as
  // given.
  const struct {
    std::vector<std::string> ports;
    const char* refusal;  // "" when they may run
  } cases[] = {
      {{here + "/x/plc", here + "/y/plc"}, ""},
      {{"/dev/null"}, ""},
      {{"usb:1-4.2", "usb:1-5"}, ""},
      {{here + "/x/plc", here + "/x/plc"}, "names the same port as"},
      {{here + "/x/plc", here + "/alias"}, "names the same port as"},
      {{here + "/x/plc", here + "/y/../x/plc"}, "names the same port as"},
      {{"null", "/dev/null"}, "names the same port as"},
      {{here + "/none", here + "/x/../none"}, "names the same port as"},
      {{"usb:1-4.2", "usb:1-4.2"}, "names the same port as"},
      {{"/dev/tty"}, "own terminal"},
  };
  for (const auto& c : cases) {
    // RefusedPorts returns an empty string when the ports may run, and otherwise the text of a
    // refusal.
    const std::string refusal = RefusedPorts(c.ports);
    if (*c.refusal == '\0') {
      EXPECT_EQ(refusal, "") << c.ports.front();
    } else {
      EXPECT_NE(refusal.find(c.refusal), std::string::npos) << c.ports.back() << ": " << refusal;
    }
  }
  fs::remove_all(here);
}

}  // namespace
