/*
 * Turns a run into JSON lines: each event carries the port and the seconds since construction, and
 * is written under lock_ with one fputs and a flush. StartWatching starts a thread that polls the
 * worker's shared counters every 100 ms through Look. CatchUp runs the same look at once under
 * lookLock_, so the watcher and a caller never tell one change twice. EventingOperator calls
 * CatchUp before each message, so pending phases and retries are told before it.
 */
#include "cli/json_events.h"

#include "catalogue/shared_state.h"
#include "catalogue/status_word.h"
#include "cli/json_text.h"
#include "cli/terminal_operator.h"

namespace {

// A reader of the events knows only the three phases: an unknown one is told as idle.
const char* PhaseName(int32_t status) {
  const char* word = FlashStatusWord(status);
  return word != nullptr ? word : FlashStatusWord(0);
}

// Each member begins with its own comma, so members can be joined one after another behind the
// fixed "event" member.
std::string Member(const char* name, const std::string& quotedOrNumber) {
  return std::string(",") + JsonQuoted(name) + ":" + quotedOrNumber;
}

std::string Text(const char* name, const std::string& value) {
  return Member(name, JsonQuoted(value));
}

std::string Number(const char* name, long long value) {
  return Member(name, std::to_string(value));
}

}  // namespace

JsonEvents::JsonEvents(std::FILE* out, std::string port)
    : out_(out), port_(std::move(port)), start_(std::chrono::steady_clock::now()) {}

JsonEvents::~JsonEvents() { StopWatching(); }

void JsonEvents::Emit(const char* event, const std::string& members) {
  // Seconds with three decimals: 1.5 s after construction is written as 1.500, a bare number
  // rather than a quoted one.
  const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.3f", t);
  const std::string line = "{\"event\":" + JsonQuoted(event) + Text("port", port_) +
                           Member("t", seconds) + members + "}\n";
  // The line is built before the lock is taken, so only the write itself is serialised between the
  // watcher and callers.
  std::lock_guard<std::mutex> hold(lock_);
  // One write a line, so that a reader never sees half of one.
  std::fputs(line.c_str(), out_);
  std::fflush(out_);
}

void JsonEvents::Start(const char* version, const char* model, const ImageIdentity& image) {
  Emit("start", Text("version", version) + Text("model", model) + Text("image", image.fileName) +
                    Number("size", static_cast<long long>(image.length)) +
                    Text("sha256", image.sha256));
}

void JsonEvents::Message(const char* text, const char* caption, MessageIcon icon) {
  Emit("message", Text("text", text) + Text("caption", caption) +
                      Text("icon", icon == MessageIcon::Error ? "error" : "information"));
}

void JsonEvents::Prompt(const char* text, const char* caption) {
  Emit("prompt", Text("text", text) + Text("caption", caption));
}

void JsonEvents::Answered(const char* how) { Emit("answered", Text("how", how)); }

void JsonEvents::Final(const char* text, const char* caption) {
  Emit("final", Text("text", text) + Text("caption", caption));
}

void JsonEvents::Exit(int status) { Emit("exit", Number("status", status)); }

void JsonEvents::StartWatching() {
  std::lock_guard<std::mutex> hold(lock_);
  // A second call does nothing, so at most one watcher thread runs.
  if (watching_) return;
  watching_ = true;
  watcher_ = std::thread([this] { Watch(); });
}

void JsonEvents::StopWatching() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    // watching_ is cleared under the same lock the wait uses, so the watcher cannot miss the
    // change between its check and its sleep.
    watching_ = false;
  }
  wake_.notify_all();
  // Joined only if a thread was started; the destructor also calls this, and a second call finds
  // nothing to join.
  if (watcher_.joinable()) watcher_.join();
}

void JsonEvents::Look() {
  using Clock = std::chrono::steady_clock;
  // Each shared value is read once into a local, so the comparison and the event use the same
  // number even if the worker changes it meanwhile.
  const int32_t nowPhase = flashStatus;
  const int32_t nowRetries = totalErrCounter;
  const int32_t nowProgress = progress;
  if (nowPhase != toldPhase_) {
    Emit("phase", Text("phase", PhaseName(nowPhase)));
    toldPhase_ = nowPhase;
  }
  // Only growth is told, but toldRetries_ follows the count down too: for 3, then 0, then 1, the
  // rise to 1 is told again as a retry.
  if (nowRetries > toldRetries_) {
    Emit("retry", Number("errors", errCounter) + Number("total_errors", nowRetries));
  }
  toldRetries_ = nowRetries;
  const Clock::time_point now = Clock::now();
  // Progress is throttled: a change 0.4 s after the last progress event waits until a full second
  // has passed, and then only the latest percent is told.
  if (nowProgress != toldProgress_ && now >= nextProgress_) {
    Emit("progress", Number("percent", nowProgress) + Number("elapsed", elapsedTime) +
                         Number("total_errors", nowRetries));
    toldProgress_ = nowProgress;
    nextProgress_ = now + std::chrono::seconds(1);
  }
}

void JsonEvents::CatchUp() {
  // Holding lookLock_ here keeps a caller's look and the watcher's look from running at once and
  // telling the same change twice.
  std::lock_guard<std::mutex> hold(lookLock_);
  Look();
}

void JsonEvents::Watch() {
  bool stopping = false;
  for (;;) {
    CatchUp();
    if (stopping) return;
    std::unique_lock<std::mutex> hold(lock_);
    // One more look once told to stop: a phase or retry of the last moments is
    // still told.
    stopping = wake_.wait_for(hold, std::chrono::milliseconds(100), [this] { return !watching_; });
  }
}

void EventingOperator::ShowMessage(const char* text, const char* caption, MessageIcon icon) {
  // Pending phase and retry events are told first, so they come before this message in the output.
  events_.CatchUp();
  const bool prompt = TerminalOperator::IsPrompt(text);
  if (prompt) {
    events_.Prompt(text, caption);
  } else {
    events_.Message(text, caption, icon);
  }
  inner_.ShowMessage(text, caption, icon);
  // Answered is told only after the inner operator returns from the prompt; the answer kind was
  // fixed when this operator was built.
  if (prompt) events_.Answered(promptAnswer_);
}
