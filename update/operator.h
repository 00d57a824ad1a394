#pragma once
// The operator seam: what the worker needs of the person at the tool.
// Win32: MessageBoxA owned by the main window, EnableWindow on the Start Burn
// button, KillTimer(5), Sleep. CLI: the terminal. Tests: a recorder.

#include "link/run_listener.h"
#include "update/outcome.h"

enum class MessageIcon : unsigned { Error = 0x10, Information = 0x40 };  // MB_ICON* values

class Operator {
 public:
  virtual ~Operator() = default;
  // Modal: returns once the operator has acknowledged the message. `outcome`
  // is the kind of end the text stands for (Prompt for the reconnect prompts).
  virtual void ShowMessage(const char* text, const char* caption, MessageIcon icon,
                           Outcome outcome) = 0;
  virtual void EnableStartControl(bool enabled) = 0;
  virtual void StopElapsedTimer() = 0;
  virtual void WaitSeconds(unsigned seconds) = 0;

  // For front ends that report a run as it goes and can stop it: the listener
  // the core reports to and asks whether to stop. The window has none.
  virtual RunListener* Listener() { return nullptr; }
  // The run ended on a stop request, with no message of its own; `eraseBegun`:
  // the bootloader's erase had been sent, so the PLC holds no whole image.
  virtual void RunInterrupted(bool /*eraseBegun*/) {}
};
