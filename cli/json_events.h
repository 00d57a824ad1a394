#pragma once
// --json: the run as events for the line software, one JSON object a line on
// standard output. Every event carries "event", "port" and "t" (seconds since
// the start); the README lists the events and their members.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "cli/image_file.h"
#include "update/operator.h"

class JsonEvents {
 public:
  JsonEvents(std::FILE* out, std::string port);
  ~JsonEvents();

  void Start(const char* version, const char* model, const ImageIdentity& image);
  // Samples the shared state until StopWatching: "phase" on every change,
  // "retry" when the failed attempts grow, "progress" at most once a second.
  void StartWatching();
  void StopWatching();
  // Tells at once a phase or retries the watcher has not told yet. The worker
  // clears the counters right after its last message, so a look taken only
  // every 100 ms loses the attempts that failed just before it.
  void CatchUp();
  void Message(const char* text, const char* caption, MessageIcon icon);
  // A prompt is told when shown, and again once answered; `how`: "yes-option",
  // "enter" or "no-terminal".
  void Prompt(const char* text, const char* caption);
  void Answered(const char* how);
  void Final(const char* text, const char* caption);
  void Exit(int status);

 private:
  void Emit(const char* event, const std::string& members);
  void Watch();
  void Look();  // with lookLock_ held

  std::FILE* out_;
  std::string port_;
  std::chrono::steady_clock::time_point start_;
  std::mutex lock_;
  std::condition_variable wake_;
  bool watching_ = false;
  std::thread watcher_;
  // What was told last, for the watcher and CatchUp.
  std::mutex lookLock_;
  int32_t toldPhase_ = -1;
  int32_t toldRetries_ = 0;
  int32_t toldProgress_ = -1;
  std::chrono::steady_clock::time_point nextProgress_{};
};

// The operator the worker sees under --json: the terminal operator as it is,
// with each message and prompt also told as an event.
class EventingOperator final : public Operator {
 public:
  EventingOperator(Operator& inner, JsonEvents& events, const char* promptAnswer)
      : inner_(inner), events_(events), promptAnswer_(promptAnswer) {}

  void ShowMessage(const char* text, const char* caption, MessageIcon icon) override;
  void EnableStartControl(bool enabled) override { inner_.EnableStartControl(enabled); }
  void StopElapsedTimer() override { inner_.StopElapsedTimer(); }
  void WaitSeconds(unsigned seconds) override { inner_.WaitSeconds(seconds); }

 private:
  Operator& inner_;
  JsonEvents& events_;
  const char* promptAnswer_;
};
