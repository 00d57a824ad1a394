/*
 * Writes the --json stream. Each event is one JSON object on its own line, carrying the event
 * name, the port and the seconds since construction, followed by the event's own members. Progress
 * is limited to about one line a second, and Phase resets that limit. EventingOperator stands in
 * front of another operator: it emits each message as a message or prompt event, passes it on, and
 * after a prompt reports how it was answered.
 */
#include "cli/run/json_events.h"

#include "catalogue/shared_state.h"
#include "catalogue/status_word.h"
#include "cli/text/json_text.h"

namespace {

// A reader of the events knows only the three phases: an unknown one is told as idle.
const char* PhaseName(int32_t status) {
  const char* word = FlashStatusWord(status);
  // An unknown status falls back to the word for status 0.
  return word != nullptr ? word : FlashStatusWord(0);
}

// Members are concatenated directly after the event name, so each JsonMember string must carry its
// own separator.
std::string Text(const char* name, const std::string& value) {
  return JsonMember(name, JsonQuoted(value));
}

std::string Number(const char* name, long long value) {
  return JsonMember(name, std::to_string(value));
}

}  // namespace

JsonEvents::JsonEvents(std::FILE* out, std::string port)
    : out_(out), port_(std::move(port)), start_(std::chrono::steady_clock::now()) {}

void JsonEvents::Emit(const char* event, const std::string& members) {
  // The time is taken before the lock, so lines from two threads may carry times slightly out of
  // order.
  const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.3f", t);
  const std::string line = "{\"event\":" + JsonQuoted(event) + Text("port", port_) +
                           JsonMember("t", seconds) + members + "}\n";
  // The line is fully built beforehand, so the lock covers only the write and the flush.
  std::lock_guard<std::mutex> hold(lock_);
  // One write a line, so that a reader never sees half of one.
  std::fputs(line.c_str(), out_);
  std::fflush(out_);
}

void JsonEvents::Start(const char* version, const char* model, const ImageIdentity& image,
                       const std::string& usbSerial) {
  // size is the image length as a number, and usb_serial may be an empty string.
  Emit("start", Text("version", version) + Text("model", model) + Text("image", image.fileName) +
                    Number("size", static_cast<long long>(image.length)) +
                    Text("sha256", image.sha256) + Text("usb_serial", usbSerial));
}

void JsonEvents::Check(const std::string& members) { Emit("check", members); }

// A run begins as phase 0 at 0 %, which also resets the progress limiter.
void JsonEvents::RunStarting() { Phase(0, 0); }

void JsonEvents::Retry(const FailedAttempt& attempt) {
  Emit("retry", Text("command", CommandName(attempt.command)) +
                    Text("why", AttemptFailureName(attempt.why)) +
                    Number("errors", attempt.failures) +
                    Number("max_errors", attempt.maxFailures) +
                    Number("total_errors", totalErrCounter));
}

void JsonEvents::Phase(int32_t phase, int32_t percent) {
  Emit("phase", Text("phase", PhaseName(phase)) + Number("percent", percent));
  // Recording the phase's percent means a following Progress call with that same value is dropped,
  // and the next new value waits a second.
  toldProgress_ = percent;
  nextProgress_ = std::chrono::steady_clock::now() + std::chrono::seconds(1);
}

void JsonEvents::Progress(int32_t percent) {
  const auto now = std::chrono::steady_clock::now();
  // A repeat of the last percent told is dropped, even at 100.
  if (percent == toldProgress_) return;
  // The end of a phase is told whatever the time: a reader never stops short of 100 %.
  if (percent != 100 && now < nextProgress_) return;
  // After 40 % has been told, 41 % at 0.5 s is dropped, while 45 % at 1.2 s is told.
  Emit("progress", Number("percent", percent) + Number("elapsed", elapsedTime) +
                       Number("total_errors", totalErrCounter));
  toldProgress_ = percent;
  nextProgress_ = now + std::chrono::seconds(1);
}

void JsonEvents::Message(const char* text, const char* caption, MessageIcon icon) {
  Emit("message", Text("text", text) + Text("caption", caption) +
                      Text("icon", icon == MessageIcon::Error ? "error" : "information"));
}

void JsonEvents::Prompt(const char* text, const char* caption) {
  Emit("prompt", Text("text", text) + Text("caption", caption));
}

void JsonEvents::Answered(const char* how) { Emit("answered", Text("how", how)); }

void JsonEvents::StopRequested() { Emit("stop", ""); }

void JsonEvents::LinkLost(const std::string& cause, bool eraseBegun) {
  Emit("link_lost", Text("cause", cause) + Number("erase_begun", eraseBegun ? 1 : 0));
}

void JsonEvents::Final(const std::string& text, const std::string& caption, const char* outcome) {
  Emit("final", Text("text", text) + Text("caption", caption) + Text("outcome", outcome));
}

void JsonEvents::Exit(int status) { Emit("exit", Number("status", status)); }

void EventingOperator::ShowMessage(const char* text, const char* caption, MessageIcon icon,
                                   Outcome outcome) {
  const bool prompt = outcome == Outcome::Prompt;
  if (prompt) {
    events_.Prompt(text, caption);
  } else {
    // The message event carries the text the inner operator shows for this outcome, not the raw
    // text.
    events_.Message(inner_.ShownText(text, outcome).c_str(), caption, icon);
  }
  // Answered is sent only after the inner operator has returned, and it reports promptAnswer_ as
  // it stands at that point.
  inner_.ShowMessage(text, caption, icon, outcome);
  if (prompt) events_.Answered(promptAnswer_);
}
