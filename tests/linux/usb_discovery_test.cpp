// Discovery of the PLC's USB tty against small fake sysfs trees, and the open
// of what it finds through a pseudo-terminal standing in for /dev/ttyACM0.

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "link/os_links.h"
#include "link/usb_linux.h"
#include "pty_pair.h"

namespace fs = std::filesystem;

namespace {

// Builds throwaway sysfs trees under /tmp, with USB device directories holding vendor and product
// id files and tty subdirectories, then checks which devices and ttys FindPlcUsbDevices reports
// and what OpenPlcUsbAt opens. Opening goes through symlinks in the tree's dev directory that
// point at pseudo-terminal slaves, so a byte the link writes can be read back on the PtyPair
// master. Each case builds its own tree, and the tree's destructor deletes it, so no case sees
// another's devices.
struct FakeDevice {
  std::string name;
  std::string vendor;
  std::string product;
  std::vector<std::string> ttyPaths;  // relative to the device dir
};

class FakeSysfs {
 public:
  FakeSysfs() {
    // mkdtemp rewrites the six X's in place, so the pattern must be a writable array; root_ then
    // takes the name it produced.
    char pattern[] = "/tmp/plcburn-sysfs-XXXXXX";
    root_ = ::mkdtemp(pattern);
    fs::create_directories(Devices());
    fs::create_directories(Dev());
  }
  ~FakeSysfs() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(root_, ec);
  }
  FakeSysfs(const FakeSysfs&) = delete;
  FakeSysfs& operator=(const FakeSysfs&) = delete;

  void Add(const FakeDevice& d) {
    const fs::path dir = Devices() / d.name;
    fs::create_directories(dir);
    // Ids are written with a trailing newline, as real sysfs attribute files hold them; the
    // matching cases below pass only if discovery tolerates it.
    std::ofstream(dir / "idVendor") << d.vendor << "\n";
    std::ofstream(dir / "idProduct") << d.product << "\n";
    // Each tty path becomes nested directories only; no device node exists here, and the one in
    // the dev directory comes from a symlink made separately.
    for (const auto& tty : d.ttyPaths) fs::create_directories(dir / tty);
  }
  std::string Sys() const { return (root_ / "sys").string(); }
  fs::path Dev() const { return root_ / "dev"; }

 private:
  fs::path Devices() const { return root_ / "sys" / "bus" / "usb" / "devices"; }
  fs::path root_;
};

// Flattens every found device's ttys, in the order returned, down to bare file names, so cases
// compare "ttyACM0" rather than a full path.
std::vector<std::string> AllTtys(const FakeSysfs& tree) {
  std::vector<std::string> ttys;
  for (const auto& device : FindPlcUsbDevices(tree.Sys(), tree.Dev().string())) {
    for (const auto& tty : device.ttys) ttys.push_back(fs::path(tty).filename().string());
  }
  return ttys;
}

// The PLC entries share the ids 0b7e and 0001; the others differ in vendor, in product, in lacking
// a tty directory, or are a root hub.
const FakeDevice kPlcAcm{"1-1", "0b7e", "0001", {"1-1:1.0/tty/ttyACM0"}};
const FakeDevice kPlcUsbSerial{"2-3.1", "0b7e", "0001", {"2-3.1:1.0/ttyUSB1/tty/ttyUSB1"}};
const FakeDevice kOtherVendor{"1-2", "0403", "6001", {"1-2:1.0/ttyUSB0/tty/ttyUSB0"}};
const FakeDevice kOtherProduct{"1-3", "0b7e", "0002", {"1-3:1.0/tty/ttyACM1"}};
const FakeDevice kPlcNoTty{"1-4", "0b7e", "0001", {"1-4:1.0"}};
const FakeDevice kRootHub{"usb1", "1d6b", "0002", {"1-0:1.0"}};

TEST(UsbDiscovery, FindsTheTtysOfThePlcDevicesOnly) {
  struct Case {
    const char* what;
    std::vector<FakeDevice> devices;
    std::vector<std::string> ttys;
    size_t deviceCount;
  };
  const std::vector<Case> cases = {
      {"no device at all", {}, {}, 0},
      {"only other devices", {kRootHub, kOtherVendor, kOtherProduct}, {}, 0},
      {"one PLC on cdc_acm", {kRootHub, kOtherVendor, kPlcAcm}, {"ttyACM0"}, 1},
      {"one PLC on a USB-serial driver", {kPlcUsbSerial}, {"ttyUSB1"}, 1},
      {"two PLCs, in name order", {kPlcUsbSerial, kPlcAcm}, {"ttyACM0", "ttyUSB1"}, 2},
      {"a PLC whose driver gave it no tty", {kPlcNoTty}, {}, 1},
  };
  for (const Case& c : cases) {
    FakeSysfs tree;
    for (const auto& d : c.devices) tree.Add(d);
    EXPECT_EQ(AllTtys(tree), c.ttys) << c.what;
    // The device count can exceed the tty count: the PLC without a tty still counts as one device
    // with an empty tty list.
    EXPECT_EQ(FindPlcUsbDevices(tree.Sys(), tree.Dev().string()).size(), c.deviceCount) << c.what;
  }
}

TEST(UsbDiscovery, APlcWithATtyIsReachedThroughItAndOneWithoutThroughLibusb) {
  FakeSysfs tree;
  tree.Add(kPlcAcm);
  tree.Add(kPlcNoTty);
  const auto found = FindPlcUsbDevices(tree.Sys(), tree.Dev().string());
  ASSERT_EQ(found.size(), 2u);
  // Devices come back in name order, "1-1" before "1-4"; the one whose tty list is empty is named
  // "libusb" instead of a dev path.
  EXPECT_EQ(PlcUsbLinkName(found[0]), (tree.Dev() / "ttyACM0").string());
  EXPECT_EQ(PlcUsbLinkName(found[1]), "libusb");
}

TEST(UsbDiscovery, InterfaceEntriesAndUpperCaseIdsDoNotMatch) {
  FakeSysfs tree;
  // A name with a colon is an interface directory and is skipped; "0B7E" fails, so ids are
  // compared as exact lower-case text.
  tree.Add({"1-1:1.0", "0b7e", "0001", {"tty/ttyACM5"}});  // an interface, not a device
  tree.Add({"1-5", "0B7E", "0001", {"1-5:1.0/tty/ttyACM6"}});
  EXPECT_TRUE(AllTtys(tree).empty());
}

TEST(UsbDiscovery, NoSysfsAtAllFindsNothing) {
  EXPECT_TRUE(FindPlcUsbDevices("/nonexistent-sysfs", "/dev").empty());
  EXPECT_EQ(OpenPlcUsbAt("/nonexistent-sysfs", "/dev", "", "", nullptr), nullptr);
}

class UsbOpen : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pty_.ok()); }
  void LinkDevNode(const std::string& name) {
    // The dev node is a symlink to the slave path, so opening it opens the pseudo-terminal.
    fs::create_symlink(pty_.path(), tree_.Dev() / name);
  }
  FakeSysfs tree_;
  PtyPair pty_;
};

TEST_F(UsbOpen, OpensTheTtyOfThePlcAndCarriesBytes) {
  tree_.Add(kPlcAcm);
  LinkDevNode("ttyACM0");
  Link* link = OpenPlcUsbAt(tree_.Sys(), tree_.Dev().string(), "", "", nullptr);
  ASSERT_NE(link, nullptr);
  const uint8_t id[] = {'I', 'D'};
  EXPECT_EQ(link->Write(id, 2), 2u);
  char got[2] = {};
  EXPECT_EQ(::read(pty_.master(), got, 2), 2);
  EXPECT_EQ(std::string(got, 2), "ID");
  CloseLink(link);
}

TEST_F(UsbOpen, APlcWithoutTtyOrANonEmptySuffixGivesTheInvalidLink) {
  tree_.Add(kPlcNoTty);
  EXPECT_EQ(OpenPlcUsbAt(tree_.Sys(), tree_.Dev().string(), "", "", nullptr), nullptr);
  tree_.Add(kPlcAcm);
  LinkDevNode("ttyACM0");
  // ttyACM0 is present and free here, so the null result comes from the non-empty suffix alone.
  EXPECT_EQ(OpenPlcUsbAt(tree_.Sys(), tree_.Dev().string(), "", "pipe0", nullptr), nullptr);
}

// Two PLCs, 1-1 on ttyACM0 and 2-3.1 on ttyUSB1, each a pseudo-terminal.
struct TwoPlcs {
  TwoPlcs() {
    tree.Add(kPlcAcm);
    tree.Add(kPlcUsbSerial);
    fs::create_symlink(acm.path(), tree.Dev() / "ttyACM0");
    fs::create_symlink(usbSerial.path(), tree.Dev() / "ttyUSB1");
  }
  bool ok() const { return acm.ok() && usbSerial.ok(); }
  // An empty busPath lets the open take any PLC it can open; a sysfs device name such as "2-3.1"
  // restricts it to that device.
  Link* Open(const char* busPath, UsbOpenFailure* why = nullptr) const {
    return OpenPlcUsbAt(tree.Sys(), tree.Dev().string(), busPath, "", why);
  }
  FakeSysfs tree;
  PtyPair acm;
  PtyPair usbSerial;
};

// Whether a byte written on `link` comes out at `plc` within a second.
bool CarriesAByteTo(Link* link, const PtyPair& plc) {
  const uint8_t byte = 0x04;
  if (link->Write(&byte, 1) != 1) return false;
  pollfd ready{plc.master(), POLLIN, 0};
  uint8_t got = 0;
  // Polling up to a second before reading makes a missing byte fail the check instead of blocking
  // the test.
  return ::poll(&ready, 1, 1000) == 1 && ::read(plc.master(), &got, 1) == 1 && got == byte;
}

TEST(UsbOpenOfTwo, OpensThePlcThatIsFreeOrNamed) {
  struct Case {
    const char* what;
    bool firstHeld;  // by another program
    const char* busPath;
  };
  const Case cases[] = {
      {"the first held by another program: the next", true, ""},
      {"a bus path: that PLC, though the first is free", false, "2-3.1"},
  };
  for (const Case& c : cases) {
    TwoPlcs plcs;
    ASSERT_TRUE(plcs.ok());
    Link* holder = nullptr;
    if (c.firstHeld) {
      // OpenComLink's exclusive open holds ttyACM0, so the USB open must skip the busy first PLC
      // and reach 2-3.1.
      holder = OpenComLink(plcs.acm.path().c_str());
      ASSERT_NE(holder, nullptr) << c.what;
    }
    Link* link = plcs.Open(c.busPath);
    ASSERT_NE(link, nullptr) << c.what;
    EXPECT_TRUE(CarriesAByteTo(link, plcs.usbSerial)) << c.what << ": 2-3.1 got no byte";
    CloseLink(link);
    if (holder != nullptr) CloseLink(holder);
  }
}

TEST(UsbOpenOfTwo, ANamedPlcThatCannotBeOpenedSaysWhyAndTakesNoStandIn) {
  TwoPlcs plcs;
  ASSERT_TRUE(plcs.ok());
  Link* held = plcs.Open("2-3.1");
  ASSERT_NE(held, nullptr);
  UsbOpenFailure why = UsbOpenFailure::None;
  // While 2-3.1 is held, naming it yields null with Busy, not the free PLC at 1-1; an unknown name
  // yields NoDevice.
  EXPECT_EQ(plcs.Open("2-3.1", &why), nullptr) << "the free PLC at 1-1 is no stand-in";
  EXPECT_EQ(why, UsbOpenFailure::Busy);
  CloseLink(held);
  EXPECT_EQ(plcs.Open("9-9", &why), nullptr);
  EXPECT_EQ(why, UsbOpenFailure::NoDevice);
}

}  // namespace
