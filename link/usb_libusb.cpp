// The libusb link. A serial driver keeps reading the line into its queue
// whether or not anybody reads; so does this link: one IN transfer of one
// packet is always pending, and Read serves the queue. A packet that brings
// more than a read asks for leaves the rest queued.

#include "link/steady_micros.h"
#include "link/usb_libusb.h"

#include <fcntl.h>
#include <libusb.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// How long Close waits for the cancelled IN transfer to come back.
constexpr int kCancelWaitMs = 1000;

struct Endpoints {
  int interfaceNumber = -1;
  uint8_t out = 0;
  uint8_t in = 0;
  // One IN transfer of exactly one packet: a longer one would hold a full
  // packet back until a short one ends it, and a reply of a whole packet
  // would wait in the kernel while the read times out.
  int inPacketSize = 0;
};

// The first interface that has a bulk OUT and a bulk IN endpoint, and its
// first pair.
Endpoints FindBulkPair(libusb_device* device) {
  Endpoints found;
  libusb_config_descriptor* config = nullptr;
  if (libusb_get_active_config_descriptor(device, &config) != 0 &&
      libusb_get_config_descriptor(device, 0, &config) != 0) {
    return found;
  }
  for (int i = 0; i < config->bNumInterfaces && found.interfaceNumber < 0; ++i) {
    const libusb_interface& itf = config->interface[i];
    if (itf.num_altsetting < 1) continue;
    const libusb_interface_descriptor& alt = itf.altsetting[0];
    Endpoints e;
    for (int k = 0; k < alt.bNumEndpoints; ++k) {
      const libusb_endpoint_descriptor& ep = alt.endpoint[k];
      if ((ep.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) != LIBUSB_TRANSFER_TYPE_BULK) continue;
      const bool in = (ep.bEndpointAddress & LIBUSB_ENDPOINT_DIR_MASK) == LIBUSB_ENDPOINT_IN;
      if (in && e.in == 0) {
        e.in = ep.bEndpointAddress;
        e.inPacketSize = ep.wMaxPacketSize & 0x7FF;  // without the high-bandwidth bits
      }
      if (!in && e.out == 0) e.out = ep.bEndpointAddress;
    }
    if (e.in != 0 && e.out != 0 && e.inPacketSize > 0) {
      e.interfaceNumber = alt.bInterfaceNumber;
      found = e;
    }
  }
  libusb_free_config_descriptor(config);
  return found;
}

UsbOpenFailure FailureOf(int libusbError) {
  switch (libusbError) {
    case LIBUSB_ERROR_ACCESS:
      return UsbOpenFailure::Permission;
    case LIBUSB_ERROR_BUSY:
      return UsbOpenFailure::Busy;
    case LIBUSB_ERROR_NO_DEVICE:
    case LIBUSB_ERROR_NOT_FOUND:
      return UsbOpenFailure::NoDevice;
    default:
      return UsbOpenFailure::Other;
  }
}

class LibusbLink final : public Link {
 public:
  LibusbLink(libusb_context* context, libusb_device_handle* handle, int fd, Endpoints endpoints,
             bool reattach)
      : context_(context),
        handle_(handle),
        fd_(fd),
        endpoints_(endpoints),
        reattach_(reattach),
        inBuffer_(static_cast<size_t>(endpoints.inPacketSize)) {}
  ~LibusbLink() override;
  LibusbLink(const LibusbLink&) = delete;
  LibusbLink& operator=(const LibusbLink&) = delete;

  // Starts the IN transfer that keeps the queue filled.
  bool Start();

  uint32_t Write(const uint8_t* data, uint32_t count) override;
  uint32_t Read(uint8_t* buffer, uint32_t count) override;
  void SetTimeouts(const LinkTimeouts& timeouts) override { timeouts_ = timeouts; }
  // The device carries the bytes as they are; it has no line to set.
  void ApplyLineSettings(LineSettings) override {}
  void Purge() override;
  uint64_t NowMicros() const override { return SteadyMicros(); }
  // libusb's NO_DEVICE, as the system says it.
  int LostError() const override { return gone_ ? ENODEV : 0; }

 private:
  static void LIBUSB_CALL OnIn(libusb_transfer* transfer);
  // Lets libusb finish what has completed, waiting up to `ms` for something.
  void Pump(long ms);
  // Clears a stalled IN endpoint and starts reading it again.
  void Unhalt();
  uint32_t TakeQueued(uint8_t* buffer, uint32_t count);

  libusb_context* context_;
  libusb_device_handle* handle_;
  int fd_;  // the device node; libusb does not close a wrapped one
  Endpoints endpoints_;
  bool reattach_;
  libusb_transfer* in_ = nullptr;
  bool inFlight_ = false;
  bool gone_ = false;    // the device has left the bus
  bool halted_ = false;  // the IN endpoint stalled; cleared by the next read
  std::vector<uint8_t> inBuffer_;
  std::deque<uint8_t> queue_;
  // Until a command sets its own, a read waits up to 3 s like every command's.
  LinkTimeouts timeouts_ = CommandTimeouts(3000);
};

void LIBUSB_CALL LibusbLink::OnIn(libusb_transfer* transfer) {
  auto* self = static_cast<LibusbLink*>(transfer->user_data);
  self->inFlight_ = false;
  switch (transfer->status) {
    case LIBUSB_TRANSFER_COMPLETED:
      self->queue_.insert(self->queue_.end(), transfer->buffer,
                          transfer->buffer + transfer->actual_length);
      break;
    case LIBUSB_TRANSFER_CANCELLED:
      return;
    case LIBUSB_TRANSFER_NO_DEVICE:
      self->gone_ = true;
      return;
    case LIBUSB_TRANSFER_STALL:
      // Clearing the halt is a control transfer, which a callback must not
      // wait for: the next read does it.
      self->halted_ = true;
      return;
    default:  // an error: the bytes of this transfer are lost, as on a line
      break;
  }
  if (libusb_submit_transfer(transfer) == 0) {
    self->inFlight_ = true;
  } else {
    self->gone_ = true;
  }
}

bool LibusbLink::Start() {
  in_ = libusb_alloc_transfer(0);
  if (in_ == nullptr) return false;
  libusb_fill_bulk_transfer(in_, handle_, endpoints_.in, inBuffer_.data(), endpoints_.inPacketSize,
                            OnIn, this, 0);
  inFlight_ = libusb_submit_transfer(in_) == 0;
  return inFlight_;
}

LibusbLink::~LibusbLink() {
  if (inFlight_ && libusb_cancel_transfer(in_) == 0) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(kCancelWaitMs);
    while (inFlight_ && Clock::now() < deadline) Pump(50);
  }
  // libusb owns a transfer it has not handed back; freeing it would free
  // memory it still uses.
  if (in_ != nullptr && !inFlight_) libusb_free_transfer(in_);
  libusb_release_interface(handle_, endpoints_.interfaceNumber);
  if (reattach_) libusb_attach_kernel_driver(handle_, endpoints_.interfaceNumber);
  libusb_close(handle_);
  libusb_exit(context_);
  ::close(fd_);
}

void LibusbLink::Unhalt() {
  halted_ = false;
  const int cleared = libusb_clear_halt(handle_, endpoints_.in);
  if (cleared == LIBUSB_ERROR_NO_DEVICE || libusb_submit_transfer(in_) != 0) {
    gone_ = true;
    return;
  }
  inFlight_ = true;
}

void LibusbLink::Pump(long ms) {
  if (halted_) Unhalt();
  timeval tv{ms / 1000, static_cast<suseconds_t>((ms % 1000) * 1000)};
  libusb_handle_events_timeout_completed(context_, &tv, nullptr);
  if (halted_ && ms > 0) Unhalt();
}

uint32_t LibusbLink::TakeQueued(uint8_t* buffer, uint32_t count) {
  const uint32_t n = static_cast<uint32_t>(std::min<size_t>(count, queue_.size()));
  std::copy_n(queue_.begin(), n, buffer);
  queue_.erase(queue_.begin(), queue_.begin() + n);
  return n;
}

uint32_t LibusbLink::Read(uint8_t* buffer, uint32_t count) {
  if (count == 0) return 0;
  Pump(0);  // what has come in by now is waiting
  // Interval MAXDWORD, multiplier 0: bytes already waiting come back at once,
  // however few; only an empty queue waits, for the whole count.
  if (!queue_.empty() || timeouts_.readConstant == 0 || gone_) return TakeQueued(buffer, count);
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeouts_.readConstant);
  while (queue_.size() < count && !gone_) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    Pump(left);
  }
  return TakeQueued(buffer, count);
}

void LibusbLink::Purge() {
  Pump(0);  // what the host has received by now is discarded too
  queue_.clear();
}

uint32_t LibusbLink::Write(const uint8_t* data, uint32_t count) {
  if (count == 0 || gone_) return 0;
  // libusb's 0 means no time-out, as zero constant and multiplier do on Windows.
  const uint64_t limitMs =
      uint64_t{timeouts_.writeConstant} + uint64_t{timeouts_.writeMultiplier} * count;
  const unsigned int timeout = limitMs > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<unsigned>(limitMs);
  int written = 0;
  const int r = libusb_bulk_transfer(handle_, endpoints_.out, const_cast<uint8_t*>(data),
                                     static_cast<int>(count), &written, timeout);
  if (r == LIBUSB_ERROR_NO_DEVICE) gone_ = true;
  return written > 0 ? static_cast<uint32_t>(written) : 0;
}

UsbOpenFailure FailureOfOpen(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
      return UsbOpenFailure::Permission;
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return UsbOpenFailure::NoDevice;
    default:
      return UsbOpenFailure::Other;
  }
}

// No bus scan and no hotplug monitor in libusb: the device was found in sysfs
// already, and a context lives only as long as one link. The monitor's
// netlink socket per open bought nothing, and under umockdev two processes
// starting at once could collide on it.
void SkipDiscoveryInEveryContext() {
  static std::once_flag once;
  std::call_once(once, [] { libusb_set_option(nullptr, LIBUSB_OPTION_NO_DEVICE_DISCOVERY); });
}

// Claims the interface of the device open on `fd`. Takes the context and the
// fd: the link owns them, or they are let go here when there is no link.
Link* OpenOn(libusb_context* context, int fd, UsbOpenFailure& why) {
  libusb_device_handle* handle = nullptr;
  const int wrapped = libusb_wrap_sys_device(context, fd, &handle);
  const Endpoints endpoints = wrapped == 0 ? FindBulkPair(libusb_get_device(handle)) : Endpoints{};
  if (wrapped != 0 || endpoints.interfaceNumber < 0) {
    if (handle != nullptr) libusb_close(handle);
    libusb_exit(context);
    ::close(fd);
    why = wrapped != 0 ? FailureOf(wrapped) : UsbOpenFailure::NoDevice;
    return nullptr;
  }
  // A driver bound to the interface (a vendor module, usbhid) gives way for
  // the run and gets it back on close.
  const bool detach = libusb_kernel_driver_active(handle, endpoints.interfaceNumber) == 1 &&
                      libusb_detach_kernel_driver(handle, endpoints.interfaceNumber) == 0;
  const int claimed = libusb_claim_interface(handle, endpoints.interfaceNumber);
  if (claimed != 0) {
    if (detach) libusb_attach_kernel_driver(handle, endpoints.interfaceNumber);
    libusb_close(handle);
    libusb_exit(context);
    ::close(fd);
    why = FailureOf(claimed);
    return nullptr;
  }
  auto* link = new LibusbLink(context, handle, fd, endpoints, detach);
  if (link->Start()) return link;
  delete link;  // releases the interface, exits the context and closes the fd
  why = UsbOpenFailure::NoDevice;
  return nullptr;
}

}  // namespace

Link* OpenLibusbLink(int bus, int address, UsbOpenFailure* why) {
  UsbOpenFailure failure = UsbOpenFailure::None;
  Link* link = nullptr;
  char node[32];
  std::snprintf(node, sizeof node, "/dev/bus/usb/%03d/%03d", bus, address);
  // A context per link, opened on the node of this bus and address: after a
  // replug the caller finds the device again at its new address.
  const int fd = ::open(node, O_RDWR | O_CLOEXEC);
  libusb_context* context = nullptr;
  if (fd < 0) {
    failure = FailureOfOpen(errno);
  } else {
    SkipDiscoveryInEveryContext();
    if (libusb_init(&context) != 0) {
      ::close(fd);
      failure = UsbOpenFailure::Other;
    } else {
      link = OpenOn(context, fd, failure);
    }
  }
  if (why != nullptr) *why = failure;
  return link;
}
