// Replies on their way out, and the faults the plan applies to them.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "sim/plc/sim_codec.h"
#include "sim/plc/simulated_plc.h"

namespace sim {

namespace {

constexpr uint8_t kNoise = 0x3F;

// Keeps at least one byte off a non-empty reply: a length of 0 or one not shorter than the reply
// gives full - 1. For a 17-character frame, a length of 5 gives 5, and 0 or 20 gives 16. An empty
// reply stays empty.
size_t ShortLength(const Fault& fault, size_t full) {
  if (full == 0) return 0;
  return fault.length > 0 && fault.length < full ? fault.length : full - 1;
}

}  // namespace

// The counter is post-incremented, so the first attempt asks the plan with 0. Each request and
// index pair is counted apart, and counting happens whether or not a fault is found.
const Fault* SimulatedPlc::NextFault(Request request, uint32_t index) {
  const uint32_t attempt = attempts_[{request, index}]++;
  const Fault* fault = config_.faults.Find(request, attempt, index);
  if (fault != nullptr) ++counters_.faultsApplied;
  return fault;
}

// Jitter is drawn uniformly from 0 to jitterMs in whole microseconds, ends included. For delayMs
// 30 and jitterMs 5 that gives 30000 to 35000.
uint64_t SimulatedPlc::LateDelayUs(const Fault& fault) {
  uint64_t us = uint64_t{fault.delayMs} * 1000;
  if (fault.jitterMs != 0) us += jitter_() % (uint64_t{fault.jitterMs} * 1000 + 1);
  return us;
}

// False only for the three fault kinds named here. With no fault, or any other kind, it is true.
bool SimulatedPlc::CarriesOut(const Fault* fault) {
  return fault == nullptr ||
         (fault->kind != FaultKind::NoReply && fault->kind != FaultKind::Refusal &&
          fault->kind != FaultKind::FlashWriteError);
}

void SimulatedPlc::SendFrame(std::vector<uint8_t> body, const Fault* fault, uint64_t atUs,
                             uint32_t latencyUs) {
  uint64_t delayUs = 0;
  // Only a seven-byte body is rewritten, with the fault's id put big-endian into bytes 5 and 6.
  // This happens before framing, so the LRC matches the altered id.
  if (fault != nullptr && fault->kind == FaultKind::WrongId && body.size() == 7) {
    body[5] = static_cast<uint8_t>(fault->id >> 8);
    body[6] = static_cast<uint8_t>(fault->id);
  }
  std::string text = AsciiFrame(body);
  if (fault != nullptr) {
    switch (fault->kind) {
      case FaultKind::LostReply:
        return;
      case FaultKind::BadLrc: {
        // The two digits before CR LF are the LRC; write it one off.
        static const char kDigits[] = "0123456789ABCDEF";
        const auto lrc = static_cast<uint8_t>(ModbusLrc(body) + 1);
        text[text.size() - 4] = kDigits[lrc >> 4];
        text[text.size() - 3] = kDigits[lrc & 0x0F];
        break;
      }
      // This runs on the whole frame. The leading ':' and CR LF have no lower case, so only the
      // hex letters change.
      case FaultKind::LowerCaseHex:
        std::transform(text.begin(), text.end(), text.begin(),
                       [](char c) { return static_cast<char>(std::tolower(c)); });
        break;
      case FaultKind::Garbage:
        std::fill(text.begin(), text.end(), static_cast<char>(kNoise));
        break;
      case FaultKind::ShortReply:
        text.resize(ShortLength(*fault, text.size()));
        break;
      case FaultKind::LateReply:
        delayUs = LateDelayUs(*fault);
        break;
      default:
        break;
    }
  }
  // Latency and any late delay both add to the reply's start. Send may push it later still.
  Send(std::vector<uint8_t>(text.begin(), text.end()), atUs + latencyUs + delayUs);
}

void SimulatedPlc::SendRaw(std::vector<uint8_t> bytes, const Fault* fault, uint64_t atUs,
                           uint32_t latencyUs) {
  uint64_t delayUs = 0;
  if (fault != nullptr) {
    switch (fault->kind) {
      case FaultKind::LostReply:
        return;
      case FaultKind::WrongId:
        // Only a three-byte raw reply takes the id, in bytes 1 and 2.
        if (bytes.size() == 3) {
          bytes[1] = static_cast<uint8_t>(fault->id >> 8);
          bytes[2] = static_cast<uint8_t>(fault->id);
        }
        break;
      case FaultKind::BadLrc:  // raw replies carry no check: noise instead
      case FaultKind::Garbage:
        std::fill(bytes.begin(), bytes.end(), kNoise);
        break;
      case FaultKind::ShortReply:
        bytes.resize(ShortLength(*fault, bytes.size()));
        break;
      case FaultKind::LateReply:
        delayUs = LateDelayUs(*fault);
        break;
      default:
        break;
    }
  }
  Send(bytes, atUs + latencyUs + delayUs);
}

// A pulled cable or an empty reply queues nothing and leaves no transcript entry.
void SimulatedPlc::Send(const std::vector<uint8_t>& bytes, uint64_t startUs) {
  if (bytes.empty() || cablePulled_) return;
  // A reply never starts before the previous one has finished arriving. This keeps output_ in
  // arrival order, which ArrivedCount and Take rely on.
  const uint64_t start = std::max(startUs, outputFreeUs_);
  const double charUs = config_.paceOutput ? CharMicros() : 0.0;
  uint64_t at = start;
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Byte i arrives one character time after byte i-1. At 9600 baud, three bytes started at 1000
    // arrive at 2042, 3083 and 4125. Without pacing, all three arrive at 1000.
    at = start + static_cast<uint64_t>(std::llround(charUs * static_cast<double>(i + 1)));
    output_.emplace_back(bytes[i], at);
  }
  outputFreeUs_ = at;
  // The whole reply becomes one transcript entry, stamped with its start rather than its arrival.
  if (config_.keepTranscript) transcript_.push_back(TranscriptEntry{start, false, bytes});
}

}  // namespace sim
