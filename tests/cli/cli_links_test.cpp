// Which tty plcburn opens for a USB model: an explicit --port wins over a PLC
// that discovery finds, so that a person with two PLCs attached can choose.

#include "cli/links/cli_links.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cli/output/console.h"
#include "cli/run/progress_display.h"
#include "tests/linux/pty_pair.h"

namespace {

namespace fs = std::filesystem;

class UsbModelLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(discovered_.ok() && named_.ok());
    char pattern[] = "/tmp/plcburn-usb-XXXXXX";
    root_ = ::mkdtemp(pattern);
    // One PLC attached, its cdc_acm tty standing in as a pseudo-terminal.
    const fs::path device = root_ / "sys" / "bus" / "usb" / "devices" / "1-1";
    fs::create_directories(device / "1-1:1.0" / "tty" / "ttyACM0");
    std::ofstream(device / "idVendor") << "0b7e\n";
    std::ofstream(device / "idProduct") << "0001\n";
    fs::create_directories(root_ / "dev");
    fs::create_symlink(discovered_.path(), root_ / "dev" / "ttyACM0");
  }
  void TearDown() override { fs::remove_all(root_); }

  // Which pseudo-terminal the link that `port` opens writes to.
  const PtyPair* Opened(const std::string& port) {
    CliLinks links(port, stop_, console_, nullptr, {(root_ / "sys").string(), (root_ / "dev").string()});
    Link* link = links.OpenUsb("");
    if (link == nullptr) return nullptr;
    const uint8_t byte = 'x';
    link->Write(&byte, 1);
    links.Close(link);
    if (named_.WaitForInputOnMaster(1, 200)) return &named_;
    if (discovered_.WaitForInputOnMaster(1, 200)) return &discovered_;
    return nullptr;
  }

  PtyPair discovered_;
  PtyPair named_;
  fs::path root_;
  StopRequest stop_;
  Console console_{stderr, false, stdout, false, Verbosity::Quiet};
};

TEST_F(UsbModelLinks, AnExplicitPortWinsOverTheDiscoveredPlc) {
  EXPECT_EQ(Opened(named_.path()), &named_);
}

TEST_F(UsbModelLinks, WithoutAPortTheDiscoveredPlcIsOpened) { EXPECT_EQ(Opened(""), &discovered_); }

}  // namespace
