#pragma once
// --json: the run as events for the line software, one JSON object a line on
// standard output. Every event carries "event", "port" and "t" (seconds since
// the start); the README lists the events and their members.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

#include "cli/image/image_file.h"
#include "cli/run/terminal_operator.h"
#include "link/run_listener.h"
#include "update/operator.h"

class JsonEvents {
 public:
  JsonEvents(std::FILE* out, std::string port);

  // `usbSerial`: the serial number of the port's USB device; empty when it has none.
  void Start(const char* version, const char* model, const ImageIdentity& image,
             const std::string& usbSerial = "");
  // The phase before the worker starts: Idle.
  void RunStarting();
  // The core's reports: "retry" for each failed attempt, "phase" with its
  // progress at each change, "progress" at most once a second (and 100 % always).
  void Retry(const FailedAttempt& attempt);
  void Phase(int32_t phase, int32_t percent);
  void Progress(int32_t percent);
  void Message(const char* text, const char* caption, MessageIcon icon);
  // A prompt is told when shown, and again once answered; `how`: "yes-option",
  // "enter" or "no-terminal".
  void Prompt(const char* text, const char* caption);
  void Answered(const char* how);
  // The system said the link's device is gone.
  void LinkLost(const std::string& cause, bool eraseBegun);
  // A stop was requested (Ctrl-C, SIGTERM, SIGHUP): the run ends at its next exchange.
  void StopRequested();
  // --check: the facts of the check, as members ready to append.
  void Check(const std::string& members);
  // `outcome`: the kind of end ("success", "interrupted", ...).
  void Final(const std::string& text, const std::string& caption, const char* outcome);
  void Exit(int status);

 private:
  void Emit(const char* event, const std::string& members);

  std::FILE* out_;
  std::string port_;
  std::chrono::steady_clock::time_point start_;
  std::mutex lock_;
  // Worker thread only.
  int32_t toldProgress_ = -1;
  std::chrono::steady_clock::time_point nextProgress_{};
};

// The operator the worker sees under --json: the terminal operator as it is,
// with each message and prompt also told as an event.
class EventingOperator final : public Operator {
 public:
  EventingOperator(TerminalOperator& inner, JsonEvents& events, const char* promptAnswer)
      : inner_(inner), events_(events), promptAnswer_(promptAnswer) {}

  void ShowMessage(const char* text, const char* caption, MessageIcon icon,
                   Outcome outcome) override;
  void EnableStartControl(bool enabled) override { inner_.EnableStartControl(enabled); }
  void StopElapsedTimer() override { inner_.StopElapsedTimer(); }
  void WaitSeconds(unsigned seconds) override { inner_.WaitSeconds(seconds); }
  RunListener* Listener() override { return inner_.Listener(); }
  void RunInterrupted(bool eraseBegun) override { inner_.RunInterrupted(eraseBegun); }

 private:
  TerminalOperator& inner_;
  JsonEvents& events_;
  const char* promptAnswer_;
};
