#include "sim/plcsim/usb_host.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "sim/usb_mock/usb_mock_bus.h"

namespace sim {

namespace {

// An operator's replug: the cable back in this long after it came out, well
// inside the tool's wait after the prompt (2 s for TK, 5 s for KQ200).
constexpr auto kReplugDelay = std::chrono::milliseconds(300);
constexpr auto kPollInterval = std::chrono::milliseconds(5);
constexpr auto kChildGrace = std::chrono::seconds(3);
constexpr char kPreload[] = "libumockdev-preload.so.0";

using Clock = std::chrono::steady_clock;

// The PLC's side of the device. umockdev's thread feeds it and takes its
// replies; the host's thread watches for the release and the cable.
class PlcPeer final : public UsbPeer {
 public:
  explicit PlcPeer(SimulatedPlc& plc) : plc_(plc), start_(Clock::now()) {}

  uint64_t NowUs() const {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start_).count());
  }
  void FromHost(const uint8_t* data, size_t count) override {
    std::lock_guard<std::mutex> lock(mutex_);
    const uint64_t now = NowUs();
    plc_.Advance(now);
    const uint32_t through = plc_.CableLets(static_cast<uint32_t>(count), now);
    for (uint32_t i = 0; i < through; ++i) plc_.Receive(data[i], now, LineSpeed::Any);
  }
  size_t ToHost(uint8_t* buffer, size_t max) override {
    std::lock_guard<std::mutex> lock(mutex_);
    const uint64_t now = NowUs();
    plc_.Advance(now);
    if (plc_.CablePulled()) return 0;
    return plc_.Take(buffer, max, now);
  }
  void Released() override {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
  }

  // True once after each release by the tool.
  bool TakeRelease() {
    std::lock_guard<std::mutex> lock(mutex_);
    const bool r = released_;
    released_ = false;
    return r;
  }
  bool CablePulled() {
    std::lock_guard<std::mutex> lock(mutex_);
    return plc_.CablePulled();
  }
  void LinkClosed() {
    std::lock_guard<std::mutex> lock(mutex_);
    plc_.LinkClosed(NowUs());
  }
  void LinkOpened() {
    std::lock_guard<std::mutex> lock(mutex_);
    plc_.LinkOpened(NowUs());
  }

 private:
  SimulatedPlc& plc_;
  const Clock::time_point start_;
  std::mutex mutex_;
  bool released_ = false;
};

// A device with the PLC's ids that takes every byte and never answers.
class SilentPeer final : public UsbPeer {
 public:
  void FromHost(const uint8_t*, size_t) override {}
  size_t ToHost(uint8_t*, size_t) override { return 0; }
};

bool Preloaded() {
  const char* preload = std::getenv("LD_PRELOAD");
  return preload != nullptr && std::string(preload).find(kPreload) != std::string::npos;
}

void AddPreload() {
  std::string preload = kPreload;
  if (const char* old = std::getenv("LD_PRELOAD"); old != nullptr && old[0] != '\0') {
    preload += std::string(":") + old;
  }
  setenv("LD_PRELOAD", preload.c_str(), 1);
}

pid_t StartChild(const std::vector<std::string>& command) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  if (!Preloaded()) AddPreload();
  std::vector<char*> argv;
  for (const auto& a : command) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  perror(("plcsim: " + command[0]).c_str());
  _exit(127);
}

int StatusOf(int wait) {
  if (WIFEXITED(wait)) return WEXITSTATUS(wait);
  if (WIFSIGNALED(wait)) return 128 + WTERMSIG(wait);
  return 1;
}

// Every device sits on a port of bus 1's root hub, in the order plugged (from 1).
std::string BusPathAt(size_t position) { return "1-" + std::to_string(position); }

}  // namespace

bool RunUnderPreload(char** argv) {
  if (Preloaded()) return true;
  AddPreload();
  execv("/proc/self/exe", argv);
  return false;
}

std::string PlcBusPath(const UsbHostOptions& options, size_t n) {
  return BusPathAt(options.decoys + options.others + n + 1);
}

namespace {

// A device that is not the PLC by a hair: the vendor's other product, and
// another vendor's device with the PLC's product number.
struct UsbIds {
  uint16_t vendor;
  uint16_t product;
};
constexpr UsbIds kOtherIds[] = {{0x0b7e, 0x0002}, {0x1209, 0x0001}};

// One PLC on the bus and its cable.
struct PlcSlot {
  explicit PlcSlot(SimulatedPlc& plc) : peer(plc) {}
  PlcPeer peer;
  MockUsbDeviceInfo info;
  int device = -1;
  bool unplugged = false;
  bool gone = false;  // the cable is out for good
  Clock::time_point replugAt{};
};

}  // namespace

int UsbHost::Run(const std::vector<std::string>& command, const volatile int& stop,
                 std::string& error) {
  // The peers outlive the bus that calls them.
  SilentPeer silent;
  std::vector<std::unique_ptr<PlcSlot>> slots;
  std::unique_ptr<MockUsbBus> bus;
  int address = 2;
  auto plug = [&](PlcSlot& slot) {
    slot.info.address = address++;
    slot.device = bus->Plug(slot.info, &slot.peer);
    if (options_.denyAccess) bus->DenyAccess(slot.device);
  };
  std::vector<std::pair<int, std::string>> others;
  try {
    bus = std::make_unique<MockUsbBus>();
    uint32_t position = 0;
    for (uint32_t i = 0; i < options_.decoys; ++i) {
      bus->Plug({BusPathAt(++position), 1, address++, ""}, &silent);
    }
    for (uint32_t i = 0; i < options_.others; ++i) {
      MockUsbDeviceInfo info{BusPathAt(++position), 1, address++, ""};
      const UsbIds& ids = kOtherIds[i % std::size(kOtherIds)];
      info.vendor = ids.vendor;
      info.product = ids.product;
      others.emplace_back(bus->Plug(info, &silent), info.name);
    }
    for (size_t n = 0; n < plcs_.size(); ++n) {
      auto slot = std::make_unique<PlcSlot>(*plcs_[n]);
      // The first keeps the serial a single PLC has.
      // (Appended piece by piece: g++ 12 at -O2 sees a false overlap in "-" + text.)
      std::string serial = "SIM";
      serial += plcs_[n]->Config().model;
      if (n > 0) {
        serial += '-';
        serial += std::to_string(n + 1);
      }
      slot->info = {PlcBusPath(options_, n), 1, 0, serial};
      plug(*slot);
      slots.push_back(std::move(slot));
    }
  } catch (const std::exception& e) {
    error = e.what();
    return -1;
  }

  const pid_t child = StartChild(command);
  if (child < 0) {
    error = "cannot start " + command[0];
    return -1;
  }
  const auto start = Clock::now();
  int wait = 0;
  bool terminated = false;
  Clock::time_point askedToEndAt{};
  while (waitpid(child, &wait, WNOHANG) != child) {
    const auto now = Clock::now();
    const bool timedOut = options_.timeoutSeconds > 0 &&
                          now - start > std::chrono::duration<double>(options_.timeoutSeconds);
    if ((stop != 0 || timedOut) && !terminated) {
      kill(child, SIGTERM);
      terminated = true;
      askedToEndAt = now;
    }
    if (terminated && now - askedToEndAt > kChildGrace) kill(child, SIGKILL);
    for (auto& slot : slots) {
      if (!slot->gone && slot->peer.CablePulled()) {
        bus->Unplug(slot->device);
        slot->gone = true;
      }
      if (!slot->gone && !slot->unplugged && slot->peer.TakeRelease()) {
        bus->Unplug(slot->device);
        slot->peer.LinkClosed();
        slot->unplugged = true;
        slot->replugAt = now + kReplugDelay;
      }
      if (!slot->gone && slot->unplugged && !terminated && now >= slot->replugAt) {
        try {
          plug(*slot);
          slot->peer.LinkOpened();
        } catch (const std::exception& e) {
          std::fprintf(stderr, "plcsim: no replug: %s\n", e.what());
          slot->gone = true;
        }
        slot->unplugged = false;
      }
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  for (const auto& [device, name] : others) {
    if (bus->Claims(device) > 0) othersClaimed_.push_back(name);
  }
  return StatusOf(wait);
}

}  // namespace sim
