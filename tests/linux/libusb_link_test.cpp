// The libusb link against a device on a mocked USB bus, through the real
// libusb: the read semantics every command relies on (as the POSIX link has
// them on a pseudo-terminal), writes, a pulled cable, and opens that fail.
// Runs with libumockdev-preload.so.0 in LD_PRELOAD (set by CTest).

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "link/os_links.h"
#include "link/usb_libusb.h"
#include "link/usb_linux.h"
#include "sim/usb_mock/usb_mock_bus.h"

namespace {

using Clock = std::chrono::steady_clock;

long MillisSince(Clock::time_point start) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// "At once": well below the 3 s a waiting read would take, and above what a
// sanitizer on a loaded machine adds (a 150 ms bound was once missed by 5 ms).
constexpr long kAtOnceMs = 1000;

// A device that sends packets at set times after the test starts them, and
// keeps what the host wrote. One packet per IN transfer, as on the bus.
class ScriptedPeer final : public sim::UsbPeer {
 public:
  void SendAfter(long ms, std::string packet) {
    std::lock_guard<std::mutex> lock(mutex_);
    packets_.push_back({Clock::now() + std::chrono::milliseconds(ms), std::move(packet)});
  }
  void Refuse(bool refuse) {
    std::lock_guard<std::mutex> lock(mutex_);
    refuse_ = refuse;
  }
  void StallOnce() {
    std::lock_guard<std::mutex> lock(mutex_);
    stall_ = true;
  }
  bool StallsIn() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(stall_, false);
  }
  bool TakesFromHost() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return !refuse_;
  }
  void FromHost(const uint8_t* data, size_t count) override {
    std::lock_guard<std::mutex> lock(mutex_);
    received_.append(reinterpret_cast<const char*>(data), count);
  }
  size_t ToHost(uint8_t* buffer, size_t max) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (packets_.empty() || packets_.front().due > Clock::now()) return 0;
    std::string& p = packets_.front().bytes;
    const size_t n = std::min(max, p.size());
    std::copy_n(p.begin(), n, buffer);
    p.erase(0, n);
    if (p.empty()) packets_.pop_front();
    return n;
  }
  bool AllSent() {
    std::lock_guard<std::mutex> lock(mutex_);
    return packets_.empty();
  }
  std::string Received() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
  }

 private:
  struct Packet {
    Clock::time_point due;
    std::string bytes;
  };
  std::mutex mutex_;
  std::deque<Packet> packets_;
  std::string received_;
  bool refuse_ = false;
  bool stall_ = false;
};

struct LinkCloser {
  void operator()(Link* link) const { CloseLink(link); }
};
using LinkPtr = std::unique_ptr<Link, LinkCloser>;

class LibusbLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = bus_.Plug({"1-2", 1, 5, "PLC0001"}, &peer_);
    UsbOpenFailure why = UsbOpenFailure::Other;
    link_.reset(OpenLibusbLink(1, 5, &why));
    ASSERT_NE(link_, nullptr);
    EXPECT_EQ(why, UsbOpenFailure::None);
  }
  std::string ReadText(uint32_t count) {
    std::string got(count, '\0');
    got.resize(link_->Read(reinterpret_cast<uint8_t*>(got.data()), count));
    return got;
  }
  ScriptedPeer peer_;  // outlives the bus that calls it
  sim::MockUsbBus bus_;
  int device_ = -1;
  LinkPtr link_;
};

// The read semantics of the link seam, case by case: what the device sends
// and when, what one read asks for, what it returns and how long it may take.
struct ReadCase {
  const char* what;
  std::vector<std::pair<long, std::string>> packets;  // (ms after start, bytes)
  uint32_t constantMs;
  uint32_t count;
  std::string expected;
  long minMs;
  long maxMs;
};

const ReadCase kReadCases[] = {
    {"bytes already waiting come back at once, however few",
     {{0, "abc"}},
     3000,
     19,
     "abc",
     0,
     kAtOnceMs},
    {"an empty queue waits the constant for the whole count", {}, 200, 8, "", 190, 600},
    {"pieces are collected until the count is complete",
     {{50, "12"}, {100, "345"}},
     2000,
     5,
     "12345",
     40,
     1000},
    {"a read that runs out returns what has arrived", {{50, "xy"}}, 300, 4, "xy", 290, 800},
    {"a packet longer than the read is cut at the count",
     {{0, "0123456789"}},
     3000,
     4,
     "0123",
     0,
     kAtOnceMs},
    {"a reply of exactly one whole packet does not wait for another",
     {{0, std::string(sim::kMockPacketSize, 'p')}},
     3000,
     100,
     std::string(sim::kMockPacketSize, 'p'),
     0,
     kAtOnceMs},
    {"a reply of several packets comes whole",
     {{0, std::string(150, 'q')}},
     3000,
     150,
     std::string(150, 'q'),
     0,
     kAtOnceMs},
};

TEST_F(LibusbLinkTest, ReadSemanticsOfTheLinkSeam) {
  for (const ReadCase& c : kReadCases) {
    SCOPED_TRACE(c.what);
    for (const auto& [ms, bytes] : c.packets) peer_.SendAfter(ms, bytes);
    if (!c.packets.empty() && c.packets.front().first == 0) {
      // "Waiting" means the device has them ready for the pending transfer.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    link_->SetTimeouts(CommandTimeouts(c.constantMs));
    const auto start = Clock::now();
    EXPECT_EQ(ReadText(c.count), c.expected);
    const long took = MillisSince(start);
    EXPECT_GE(took, c.minMs);
    EXPECT_LE(took, c.maxMs);
    // Nothing of this case is left for the next: what a read left over comes
    // back whole and once.
    while (!peer_.AllSent()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    link_->SetTimeouts(CommandTimeouts(0));
    std::string rest = ReadText(64);
    if (std::string(c.what).find("longer") != std::string::npos) {
      EXPECT_EQ(rest, "456789") << "the rest of the packet stays queued for the next read";
    } else {
      EXPECT_EQ(rest, "");
    }
  }
}

TEST_F(LibusbLinkTest, ALateReplyStaysQueuedForTheNextRead) {
  link_->SetTimeouts(CommandTimeouts(150));
  EXPECT_EQ(ReadText(4), "");
  peer_.SendAfter(0, "late");
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  link_->SetTimeouts(CommandTimeouts(3000));
  const auto start = Clock::now();
  EXPECT_EQ(ReadText(4), "late");
  EXPECT_LT(MillisSince(start), kAtOnceMs);
}

TEST_F(LibusbLinkTest, PurgeDiscardsWhatWasReceivedAndKeepsWhatComesLater) {
  peer_.SendAfter(0, "stale reply");
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  link_->Purge();
  EXPECT_TRUE(peer_.AllSent()) << "the host took the stale reply in";
  peer_.SendAfter(50, "ACK");
  link_->SetTimeouts(CommandTimeouts(1000));
  EXPECT_EQ(ReadText(3), "ACK") << "nothing of the stale reply before it, nothing lost after";
}

TEST_F(LibusbLinkTest, WriteReportsTheWholeCountAndTheBytesArriveUnchanged) {
  link_->SetTimeouts(CommandTimeouts(3000));
  std::string frame(261, '\0');
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<char>(i * 7);
  EXPECT_EQ(link_->Write(reinterpret_cast<const uint8_t*>(frame.data()), 261), 261u);
  EXPECT_EQ(peer_.Received(), frame);
  link_->ApplyLineSettings(LineSettings::Fast);  // nothing to set on the device
  EXPECT_EQ(link_->Write(reinterpret_cast<const uint8_t*>("ID"), 2), 2u);
  EXPECT_EQ(peer_.Received(), frame + "ID");
}

TEST_F(LibusbLinkTest, AWriteTheDeviceDoesNotTakeGivesUpAfterTheWriteConstant) {
  peer_.Refuse(true);
  link_->SetTimeouts(CommandTimeouts(200));
  const auto start = Clock::now();
  EXPECT_EQ(link_->Write(reinterpret_cast<const uint8_t*>("ERASE"), 5), 0u);
  const long took = MillisSince(start);
  EXPECT_GE(took, 190);
  EXPECT_LT(took, 1000);
  peer_.Refuse(false);  // the link is still good for the next request
  EXPECT_EQ(link_->Write(reinterpret_cast<const uint8_t*>("ID"), 2), 2u);
  EXPECT_EQ(peer_.Received(), "ID");
}

TEST_F(LibusbLinkTest, AStalledInEndpointIsClearedAndTheNextReplyStillComes) {
  peer_.StallOnce();
  link_->SetTimeouts(CommandTimeouts(150));
  EXPECT_EQ(ReadText(4), "");
  peer_.SendAfter(0, "ACK!");
  link_->SetTimeouts(CommandTimeouts(1000));
  const auto start = Clock::now();
  EXPECT_EQ(ReadText(4), "ACK!");
  EXPECT_LT(MillisSince(start), 500);
  EXPECT_EQ(bus_.ClearedHalts(device_), 1u);
}

TEST_F(LibusbLinkTest, APulledCableEndsAWaitingReadWithWhatCameAndLaterWritesSendNothing) {
  link_->SetTimeouts(CommandTimeouts(3000));
  // What came before the pull is read first: on a busy machine the mock may
  // take longer than any fixed delay to deliver it.
  peer_.SendAfter(0, "ab");
  EXPECT_EQ(ReadText(2), "ab");
  std::thread puller([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    bus_.Unplug(device_);
  });
  const auto start = Clock::now();
  EXPECT_EQ(ReadText(4), "");
  EXPECT_LT(MillisSince(start), 1500) << "the read ends with the device, not the constant";
  puller.join();
  EXPECT_EQ(link_->Write(reinterpret_cast<const uint8_t*>("ID"), 2), 0u);
  EXPECT_EQ(ReadText(4), "");
  link_.reset();  // closing a link whose device is gone must not hang
}

TEST_F(LibusbLinkTest, ClosingReleasesTheInterfaceAndTheDeviceOpensAgain) {
  EXPECT_EQ(bus_.Claims(device_), 1u);
  link_.reset();
  EXPECT_EQ(bus_.Releases(device_), 1u);
  link_.reset(OpenLibusbLink(1, 5, nullptr));
  ASSERT_NE(link_, nullptr);
  EXPECT_EQ(bus_.Claims(device_), 2u);
}

// libusb's hotplug monitor listens on a socket that umockdev names by its fd
// number, so the two plcburn processes of an --all run, opening at the same
// moment, could take the same name, and one failed to open its PLC. The link
// finds its device in sysfs and needs no monitor: it must start none.
TEST_F(LibusbLinkTest, AnOpenLinkListensForNoHotplugEvents) {
  const char* root = std::getenv("UMOCKDEV_DIR");
  ASSERT_NE(root, nullptr);
  for (const auto& entry : std::filesystem::directory_iterator(root)) {
    EXPECT_NE(entry.path().filename().string().rfind("event", 0), 0u) << entry.path();
  }
}

TEST(LibusbLinkOpen, AKernelDriverOnTheInterfaceGivesWayAndGetsItBackOnClose) {
  ScriptedPeer peer;
  sim::MockUsbBus bus;
  sim::MockUsbDeviceInfo info{"1-3", 1, 7, ""};
  info.driverBound = true;
  const int device = bus.Plug(info, &peer);
  LinkPtr link(OpenLibusbLink(1, 7, nullptr));
  ASSERT_NE(link, nullptr);
  EXPECT_FALSE(bus.DriverBound(device));
  EXPECT_EQ(bus.Claims(device), 1u);
  link.reset();
  EXPECT_TRUE(bus.DriverBound(device));
}

TEST(LibusbLinkOpen, NoDeviceAtThatAddressGivesTheInvalidLinkAndSaysSo) {
  sim::MockUsbBus bus;
  UsbOpenFailure why = UsbOpenFailure::None;
  EXPECT_EQ(OpenLibusbLink(1, 9, &why), nullptr);
  EXPECT_EQ(why, UsbOpenFailure::NoDevice);
}

// Discovery and the open by bus path on the mocked bus: no tty, so libusb.
TEST(LibusbLinkOpen, TwoPlcsOnTheBusTheBusPathPicksOne) {
  ScriptedPeer first, second;
  sim::MockUsbBus bus;
  bus.Plug({"1-1", 1, 2, ""}, &first);
  bus.Plug({"1-2", 1, 3, "SN42"}, &second);
  const auto found = FindPlcUsbDevices(kSysfsRoot, kDevRoot);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[1].name, "1-2");
  EXPECT_EQ(found[1].address, 3);
  EXPECT_EQ(found[1].serial, "SN42");
  EXPECT_EQ(PlcUsbLinkName(found[1]), "libusb");
  LinkPtr link(OpenPlcUsbAt(kSysfsRoot, kDevRoot, "1-2", "", nullptr));
  ASSERT_NE(link, nullptr);
  link->SetTimeouts(CommandTimeouts(3000));
  EXPECT_EQ(link->Write(reinterpret_cast<const uint8_t*>("X"), 1), 1u);
  EXPECT_EQ(second.Received(), "X");
  EXPECT_EQ(first.Received(), "");
  LinkPtr any(OpenMyDevPipe(""));
  ASSERT_NE(any, nullptr) << "without a bus path: the first PLC that opens";
  EXPECT_EQ(any->Write(reinterpret_cast<const uint8_t*>("Y"), 1), 1u);
  EXPECT_EQ(first.Received(), "Y");
}

}  // namespace
