#pragma once
// What the core tells a front end while a run goes on, and the one thing it
// asks of it: whether the person has asked to stop. The exchange reports each
// attempt; the commands report the phase and its progress. A front end renders
// these reports and never re-derives them from bytes or message texts.

#include <cstdint>

// The requests of both stages, as the exchange names them to a listener.
enum class Command : uint8_t {
  Handshake,        // first-stage handshake, and the same frame to the bootloader
  CheckId,          // first-stage identifier
  ReadRegister,     // a variant register read (D1386, D1001, D1148)
  FirmwareVersion,  // first-stage bootloader-version query
  EraseRequest,     // first-stage request to restart into the bootloader
  BootId,           // "ID"
  BootVersion,      // "VERSION"
  BootErase,        // one "ERASE"
  EraseEot,         // the EOT that ends the erase sequence
  Update,           // "UPDATE"
  Block,            // one block of the image
  FinalEot,         // the EOT that ends the transfer
};
inline constexpr int kCommandCount = static_cast<int>(Command::FinalEot) + 1;

// A short name for people: "ID", "VERSION", "block", ...
const char* CommandName(Command command);

enum class AttemptFailure : uint8_t {
  NoAnswer,          // the read found nothing
  IncompleteAnswer,  // part of a reply
  BadReply,          // a whole reply the command does not accept
  ShortWrite,        // the request did not go out whole
};
const char* AttemptFailureName(AttemptFailure why);

struct FailedAttempt {
  Command command;
  AttemptFailure why;
  uint8_t failures;     // of this kind in this exchange, this one included (the window's count)
  uint8_t maxFailures;  // the exchange gives up when failures reaches it
};

class RunListener {
 public:
  virtual ~RunListener() = default;
  virtual void AttemptFailed(const FailedAttempt&) {}
  // The exchange has its answer (after any failed attempts it reported).
  virtual void Answered(Command) {}
  // A new phase (flashStatus) always comes with its progress.
  virtual void PhaseChanged(int32_t /*phase*/, int32_t /*progress*/) {}
  virtual void ProgressChanged(int32_t /*progress*/) {}
  // A run that can be stopped asks here before every attempt and after every
  // read; once true, the exchanges end as interrupted, counting nothing.
  virtual bool StopRequested() const { return false; }
  // The system said the device is gone (`osError`, as the link's system gives
  // it); `eraseBegun`: the PLC no longer holds a whole image. Told once per link.
  virtual void LinkLost(int /*osError*/, bool /*eraseBegun*/) {}
  // Whether an exchange ends at once on a lost link rather than spend its
  // attempts on it. The window keeps its six and six.
  virtual bool EndsOnLostLink() const { return false; }
};

// The listener of the run in progress (one run at a time per process). A
// null pointer gives a silent listener that never stops.
void SetRunListener(RunListener* listener);
RunListener& CurrentRunListener();

// The phase and progress setters of the commands: the shared variables the
// window paints, and the report to the listener.
void EnterPhase(int32_t phase);  // progress starts again at 0
void SetProgress(int32_t percent);
