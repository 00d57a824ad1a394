/*
 * Names commands and failure kinds for people, holds the process's current listener, and sends
 * phase and progress changes both to the shared variables and to that listener.
 */
#include "link/run_listener.h"

#include <atomic>

#include "catalogue/shared_state.h"

namespace {

// Stands in while no listener is set, so callers always have one to report to.
RunListener silentListener;
// An atomic pointer: a store on one thread and a load on another need no lock.
std::atomic<RunListener*> currentListener{nullptr};

}  // namespace

const char* CommandName(Command command) {
  switch (command) {
    case Command::Handshake:
      return "handshake";
    case Command::CheckId:
      return "identifier query";
    case Command::ReadRegister:
      return "register read";
    case Command::FirmwareVersion:
      return "version query";
    case Command::EraseRequest:
      return "restart request";
    case Command::BootId:
      return "ID";
    case Command::BootVersion:
      return "VERSION";
    case Command::BootErase:
      return "ERASE";
    case Command::EraseEot:
      return "EOT after ERASE";
    case Command::Update:
      return "UPDATE";
    case Command::Block:
      return "block";
    case Command::FinalEot:
      return "final EOT";
  }
  // Reached only by a value outside the enumeration.
  return "request";
}

const char* AttemptFailureName(AttemptFailure why) {
  switch (why) {
    case AttemptFailure::NoAnswer:
      return "no answer";
    case AttemptFailure::IncompleteAnswer:
      return "incomplete answer";
    case AttemptFailure::BadReply:
      return "bad reply";
    case AttemptFailure::ShortWrite:
      return "short write";
  }
  return "failure";
}

void SetRunListener(RunListener* listener) { currentListener.store(listener); }

RunListener& CurrentRunListener() {
  RunListener* listener = currentListener.load();
  return listener != nullptr ? *listener : silentListener;
}

void EnterPhase(int32_t phase) {
  flashStatus = phase;
  progress = 0;
  CurrentRunListener().PhaseChanged(phase, 0);
}

void SetProgress(int32_t percent) {
  // An unchanged value is neither stored nor reported, so the listener hears each change once.
  if (progress == percent) return;
  progress = percent;
  CurrentRunListener().ProgressChanged(percent);
}
