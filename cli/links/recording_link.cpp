/*
 * Passes each call to the inner link, then records it in the transcript. Bytes are logged as TX
 * and RX, only as far as they were actually written or read, and timeouts, line settings and
 * purges become events.
 */
#include "cli/links/recording_link.h"

#include <string>

uint32_t RecordingLink::Write(const uint8_t* data, uint32_t count) {
  const uint32_t written = inner()->Write(data, count);
  // Only the bytes the inner link accepted are recorded; writing 60 of 64 also adds the event
  // SHORT-WRITE 60/64.
  transcript_->Bytes("TX", data, written);
  if (written != count) {
    transcript_->Event("SHORT-WRITE", std::to_string(written) + "/" + std::to_string(count));
  }
  return written;
}

uint32_t RecordingLink::Read(uint8_t* buffer, uint32_t count) {
  const uint32_t got = inner()->Read(buffer, count);
  transcript_->Bytes("RX", buffer, got);
  return got;
}

void RecordingLink::SetTimeouts(const LinkTimeouts& timeouts) {
  inner()->SetTimeouts(timeouts);
  // Only the read constant is recorded, in milliseconds.
  transcript_->Event("TIMEOUTS", std::to_string(timeouts.readConstant) + " ms");
}

void RecordingLink::ApplyLineSettings(LineSettings settings) {
  inner()->ApplyLineSettings(settings);
  transcript_->Event("SET", settings == LineSettings::Slow ? "9600 7E1" : "115200 8N1");
}

void RecordingLink::Purge() {
  inner()->Purge();
  transcript_->Event("PURGE", "input");
}
