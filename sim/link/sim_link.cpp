/*
 * Connects the tool's Link interface to a SimulatedPlc running on a VirtualClock. Every write,
 * read and purge first brings the PLC up to the clock's current time. A write hands bytes to the
 * PLC, timed by the character duration of the current line settings. A read either takes what has
 * already arrived, or moves the clock to the earlier of the moment the whole request has arrived
 * and the timeout. SimLinkProvider hands out at most one open link at a time, records each open
 * and close in counters and a log, and tells the PLC when a link opens or closes.
 */
#include "sim/link/sim_link.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "sim/plc/sim_codec.h"

namespace sim {

SimLink::SimLink(SimulatedPlc& plc, VirtualClock& clock, LinkKind kind)
    : plc_(plc), clock_(clock), kind_(kind) {}

double SimLink::CharMicros() const {
  // USB is always timed at the fast rate. COM is fast only after the Fast settings have been
  // applied.
  if (kind_ == LinkKind::Usb) return kFastCharMicros;
  return hasSettings_ && settings_ == LineSettings::Fast ? kFastCharMicros : kSlowCharMicros;
}

LineSpeed SimLink::Speed() const {
  if (kind_ == LinkKind::Usb) return LineSpeed::Any;
  if (!hasSettings_) return LineSpeed::Other;  // whatever the port was left at
  return settings_ == LineSettings::Fast ? LineSpeed::Fast : LineSpeed::Slow;
}

uint32_t SimLink::Write(const uint8_t* data, uint32_t count) {
  // Counted even when nothing is sent.
  ++writes_;
  if (closed_ || data == nullptr) return 0;
  const uint64_t now = clock_.NowMicros();
  plc_.Advance(now);
  // A USB device that has gone takes nothing; a COM port still sends into a
  // cable that leads nowhere.
  if (plc_.CablePulled()) return kind_ == LinkKind::Usb ? 0 : count;
  // The cable may let fewer than count bytes through.
  const uint32_t through = plc_.CableLets(count, now);
  // Bytes queue behind those still on the line: a write at 1000 us while the line is busy until
  // 1500 us starts at 1500 us.
  const uint64_t start = std::max(now, lineFreeUs_);
  lineFreeUs_ = plc_.Receive(data, through, start, CharMicros(), Speed());
  bytesWritten_ += through;
  // A USB link reports a short transfer. A COM link claims all count bytes even when fewer passed.
  if (through < count && kind_ == LinkKind::Usb) return through;
  return count;
}

uint32_t SimLink::Read(uint8_t* buffer, uint32_t count) {
  ++reads_;
  if (closed_ || buffer == nullptr || count == 0) return 0;
  const uint64_t now = clock_.NowMicros();
  plc_.Advance(now);
  if (plc_.CablePulled() && kind_ == LinkKind::Usb) return 0;  // the device is gone
  // Bytes already waiting are returned at once, possibly fewer than requested, with no wait.
  if (plc_.ArrivedCount(now) > 0) {
    return static_cast<uint32_t>(plc_.Take(buffer, count, now));
  }
  // Without timeouts set, an empty read returns 0 and the clock does not move.
  if (!hasTimeouts_) return 0;
  const uint64_t totalMs =
      uint64_t{timeouts_.readMultiplier} * count + uint64_t{timeouts_.readConstant};
  const uint64_t deadline = now + totalMs * 1000;
  const uint64_t whole = plc_.ArrivalOf(count);
  // An ArrivalOf of 0 is taken as no known arrival time, so the read waits out the full deadline.
  const uint64_t until = (whole != 0 && whole <= deadline) ? whole : deadline;
  clock_.AdvanceTo(until);
  plc_.Advance(until);
  // Takes whatever is there at that moment, which may be nothing or part of the request.
  return static_cast<uint32_t>(plc_.Take(buffer, count, until));
}

int SimLink::LostError() const {
  return kind_ == LinkKind::Usb && plc_.CablePulled() ? ENODEV : 0;
}

void SimLink::Purge() {
  ++purges_;
  if (closed_) return;
  const uint64_t now = clock_.NowMicros();
  plc_.Advance(now);
  uint8_t sink[64];
  // Drains in 64-byte chunks until Take yields nothing.
  while (plc_.Take(sink, sizeof sink, now) > 0) {
  }
}

void SimLink::SetTimeouts(const LinkTimeouts& timeouts) {
  // Every call is kept in order for tests to inspect.
  timeoutCalls_.push_back(timeouts);
  timeouts_ = timeouts;
  hasTimeouts_ = true;
}

void SimLink::ApplyLineSettings(LineSettings settings) {
  lineCalls_.push_back(settings);
  settings_ = settings;
  hasSettings_ = true;
}

SimLinkProvider::SimLinkProvider(SimulatedPlc& plc, VirtualClock& clock, std::string comPort)
    : plc_(plc), clock_(clock), comPort_(std::move(comPort)) {}

Link* SimLinkProvider::OpenCom(const char* portName) {
  const std::string name = portName != nullptr ? portName : "";
  // A null port name is treated as empty. A COM open succeeds only for a non-USB PLC on the
  // configured port.
  return Open(LinkKind::Com, "open " + name, !plc_.Rules().usb && name == comPort_);
}

Link* SimLinkProvider::OpenUsb(const char* suffix) {
  const bool emptySuffix = suffix == nullptr || *suffix == '\0';
  // Unlike a COM open, a USB open also fails while the cable is pulled.
  return Open(LinkKind::Usb, std::string("open USB") + (emptySuffix ? "" : suffix),
              plc_.Rules().usb && emptySuffix && !plc_.CablePulled());
}

Link* SimLinkProvider::Open(LinkKind kind, const std::string& what, bool right) {
  // Only one link may be open at a time.
  bool ok = right && OpenLinks() == 0;
  // A set failure is used up only by an open that would otherwise have succeeded.
  if (ok && failNextOpens_ > 0) {
    --failNextOpens_;
    ok = false;
  }
  if (!ok) {
    ++counters_.failedOpens;
    log_.push_back(what + ": failed");
    return nullptr;
  }
  ++counters_.opens;
  log_.push_back(what);
  plc_.LinkOpened(clock_.NowMicros());
  links_.push_back(std::make_unique<SimLink>(plc_, clock_, kind));
  return links_.back().get();
}

void SimLinkProvider::Close(Link* link) {
  if (link == nullptr) {
    ++counters_.nullCloses;
    log_.push_back("close invalid handle");
    return;
  }
  const auto it = std::find_if(links_.begin(), links_.end(),
                               [link](const auto& l) { return l.get() == link; });
  // Closing an unknown or already closed link is counted as stray, and the PLC is not told.
  if (it == links_.end() || (*it)->Closed()) {
    ++counters_.strayCloses;
    log_.push_back("close: stray");
    return;
  }
  (*it)->MarkClosed();
  ++counters_.closes;
  log_.push_back("close");
  plc_.LinkClosed(clock_.NowMicros());
}

uint32_t SimLinkProvider::OpenLinks() const {
  return static_cast<uint32_t>(
      std::count_if(links_.begin(), links_.end(), [](const auto& l) { return !l->Closed(); }));
}

bool SimLinkProvider::Balanced() const {
  return counters_.opens == counters_.closes && counters_.strayCloses == 0 && OpenLinks() == 0;
}

SimLink* SimLinkProvider::Current() const {
  for (const auto& l : links_) {
    // Returns the first open link; there is never more than one, because Open refuses while one is
    // open.
    if (!l->Closed()) return l.get();
  }
  return nullptr;
}

}  // namespace sim
