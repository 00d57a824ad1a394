/*
 * Carries out stop requests on Windows through a console control handler, which the system calls
 * on a thread of its own. The handler reaches the object through the file-level pointer that
 * Install sets and Uninstall clears. Request sets the flag once and signals a manual-reset event,
 * so WaitFor returns as soon as a stop comes. The first console event calls onFirst_; the second
 * calls onSecond_ and ends the process.
 */
#include "cli/os/stop_request.h"

#include <windows.h>

#include "cli/os/program_name.h"

namespace {

// The console control handler has no context argument; one request per process.
StopRequest* installed = nullptr;

}  // namespace

int __stdcall StopRequest::OnConsoleControl(unsigned long event) {
  StopRequest* self = installed;
  // Before Install or after Uninstall, FALSE hands the event to the next handler, which by default
  // ends the process.
  if (self == nullptr) return FALSE;
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      break;
    // Any other event code is also left to the next handler.
    default:
      return FALSE;
  }
  if (!self->requested()) {
    self->Request();
    if (self->onFirst_) self->onFirst_();
    // Closing the window ends the process when this returns: give the worker
    // the time it needs to close the link and put the port back.
    if (event == CTRL_CLOSE_EVENT) Sleep(4000);
    // TRUE marks the event as handled, so Ctrl-C does not end the process here.
    return TRUE;
  }
  if (self->onSecond_) self->onSecond_();
  ExitProcess(static_cast<UINT>(self->forcedStatus_));
}

void StopRequest::Install(std::function<void()> onFirst, std::function<void()> onSecond,
                          int forcedStatus) {
  onFirst_ = std::move(onFirst);
  onSecond_ = std::move(onSecond);
  forcedStatus_ = forcedStatus;
  // Manual reset keeps the event signalled for every later WaitFor. Its first state follows the
  // flag, so a Request made before Install still wakes waiters, and a repeated Install keeps the
  // one event.
  if (wakeEvent_ == nullptr) wakeEvent_ = CreateEventA(nullptr, TRUE, requested(), nullptr);
  // The pointer is set before the handler is registered, so the handler never sees it null once
  // installed.
  installed = this;
  installed_ = SetConsoleCtrlHandler(
                   reinterpret_cast<PHANDLER_ROUTINE>(&StopRequest::OnConsoleControl), TRUE) != 0;
}

void StopRequest::Uninstall() {
  if (installed_) {
    SetConsoleCtrlHandler(reinterpret_cast<PHANDLER_ROUTINE>(&StopRequest::OnConsoleControl),
                          FALSE);
    installed_ = false;
  }
  // The pointer is cleared only while it names this object, so another instance's install is left
  // in place.
  if (installed == this) installed = nullptr;
  if (wakeEvent_ != nullptr) CloseHandle(wakeEvent_);
  wakeEvent_ = nullptr;
}

void StopRequest::Request() {
  if (requested_.exchange(true, std::memory_order_acq_rel)) return;
  if (wakeEvent_ != nullptr) SetEvent(wakeEvent_);
}

bool StopRequest::WaitFor(std::chrono::milliseconds timeout) const {
  if (requested()) return true;
  // A negative timeout becomes 0, which makes the wait return at once.
  const auto ms = static_cast<DWORD>(timeout.count() < 0 ? 0 : timeout.count());
  if (wakeEvent_ == nullptr) {
    Sleep(ms);
  } else {
    WaitForSingleObject(wakeEvent_, ms);
  }
  // The flag decides the result, not the wait's return value, so a timeout and a failed wait both
  // end here.
  return requested();
}

const char* StopRequest::StopWays() { return "Ctrl-C, Ctrl-Break or closing the console window"; }

std::string StopRequest::HelpParagraph() {
  return std::string(StopWays()) +
         " stop the run at the next\n"
         "exchange: the link is closed and " +
         kProgramName +
         " says what state the PLC was left in\n"
         "and what to do. A second Ctrl-C ends at once.\n";
}
