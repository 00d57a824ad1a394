/*
 * Holds the test faults the simulated PLC commits, and the code that matches, draws, names, parses
 * and prints them. The two name tables map each Request and FaultKind to its text name, and are
 * read in both directions by the name functions, ParseFault and DescribeFault. ParseFault accepts
 * keys in any order and checks them against KeyApplies only once kind and request are known.
 * DescribeFault prints only the keys KeyApplies allows, in the same key=value form.
 * FaultPlan::Find scans the faults in order for one whose Hits accepts the attempt. PullCable
 * faults never hit and are read only through CablePullAfter.
 */
#include "sim/plc/fault_plan.h"

#include <cstdlib>
#include <random>
#include <sstream>

namespace sim {

namespace {

// The name lookups scan this table linearly and stop at the first match, so each request needs
// exactly one distinct name.
struct RequestNameEntry {
  Request request;
  const char* name;
};
constexpr RequestNameEntry kRequestNames[] = {
    {Request::Probe, "probe"},
    {Request::Handshake, "handshake"},
    {Request::IdQuery, "id"},
    {Request::ReadD1386, "d1386"},
    {Request::ReadD1001, "d1001"},
    {Request::ReadD1148, "d1148"},
    {Request::VersionQuery, "version"},
    {Request::EraseRequest, "erase"},
    {Request::FollowUp, "followup"},
    {Request::BootHandshake, "boot-handshake"},
    {Request::BootId, "boot-id"},
    {Request::BootVersion, "boot-version"},
    {Request::BootErase, "boot-erase"},
    {Request::BootEraseEot, "boot-erase-eot"},
    {Request::BootUpdate, "boot-update"},
    {Request::Block, "block"},
    {Request::FinalEot, "final-eot"},
    {Request::Any, "any"},
};

struct KindNameEntry {
  FaultKind kind;
  const char* name;
};
constexpr KindNameEntry kKindNames[] = {
    {FaultKind::NoReply, "noreply"},     {FaultKind::LostReply, "lostreply"},
    {FaultKind::Refusal, "refusal"},     {FaultKind::WrongId, "wrongid"},
    {FaultKind::BadLrc, "badlrc"},       {FaultKind::LowerCaseHex, "lowercase"},
    {FaultKind::Garbage, "garbage"},     {FaultKind::ShortReply, "short"},
    {FaultKind::LateReply, "late"},      {FaultKind::FlashWriteError, "flasherror"},
    {FaultKind::PullCable, "pull"},
};

// strtoul with base 0 reads decimal, "0x" hex and leading-zero octal, so "0x15" gives 21 and "010"
// gives 8. Empty text, trailing characters such as "12ms", and values above 32 bits give nothing.
std::optional<uint32_t> ParseNumber(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const unsigned long value = std::strtoul(text.c_str(), &end, 0);
  if (end == nullptr || *end != '\0' || value > 0xFFFFFFFFul) return std::nullopt;
  return static_cast<uint32_t>(value);
}

// The keys that mean something for a fault of `kind` on `request`; a plan that
// sets any other is a mistake in the test, not a fault the PLC can commit.
bool KeyApplies(const std::string& key, FaultKind kind, Request request) {
  if (key == "kind" || key == "req") return true;
  // A cable pull is not matched per attempt, so "after" is its only setting.
  if (key == "after") return kind == FaultKind::PullCable;
  // PullCable takes no key but kind, req and after, not even attempt or count.
  if (kind == FaultKind::PullCable) return false;
  if (key == "attempt" || key == "count") return true;
  // The index is allowed only when the request is named exactly, so req=any,index=3 is rejected.
  if (key == "index") return request == Request::Block || request == Request::BootErase;
  if (key == "b5" || key == "b6") return kind == FaultKind::Refusal;
  if (key == "id") return kind == FaultKind::WrongId;
  if (key == "length") return kind == FaultKind::ShortReply;
  if (key == "delay" || key == "jitter") return kind == FaultKind::LateReply;
  return false;
}

}  // namespace

bool Fault::Hits(Request r, uint32_t attemptNo, uint32_t indexNo) const {
  if (kind == FaultKind::PullCable) return false;
  if (request != Request::Any && request != r) return false;
  // The index filters only a fault that names Block or BootErase itself. A req=any fault hits
  // every index, and kEveryIndex does the same for a named request.
  if ((r == Request::Block || r == Request::BootErase) && request != Request::Any &&
      index != kEveryIndex && indexNo != index) {
    return false;
  }
  // Hits the window [attempt, attempt+attempts). For attempt=2, attempts=3 that is attempts 2, 3
  // and 4, and attempts=0 hits none. The subtraction avoids overflowing attempt+attempts.
  return attemptNo >= attempt && attemptNo - attempt < attempts;
}

// The first fault in vector order wins, so an earlier fault shadows any later one that overlaps
// it.
const Fault* FaultPlan::Find(Request r, uint32_t attemptNo, uint32_t indexNo) const {
  for (const Fault& f : faults) {
    if (f.Hits(r, attemptNo, indexNo)) return &f;
  }
  return nullptr;
}

// Several pulls reduce to the smallest afterBytes; a plan with none gives nothing.
std::optional<uint32_t> FaultPlan::CablePullAfter() const {
  std::optional<uint32_t> after;
  for (const Fault& f : faults) {
    if (f.kind == FaultKind::PullCable && (!after || f.afterBytes < *after)) after = f.afterBytes;
  }
  return after;
}

// Each value comes from one mt19937_64 stream in a fixed order, so a seed always gives the same
// plan. Adding or reordering a draw changes the plan every existing seed gives.
FaultPlan RandomFaultPlan(uint64_t seed, const RandomFaultOptions& options) {
  std::mt19937_64 random(seed);
  // Gives 0..n-1 by modulo, and 0 when n is 0, so a zero option yields its lowest value instead of
  // dividing by zero.
  auto below = [&random](uint32_t n) {
    return n == 0 ? 0u : static_cast<uint32_t>(random() % n);
  };
  // Probe and Any are left out, and PullCable is left out of the kinds; a pull can only come from
  // the separate draw below.
  static constexpr Request kRequests[] = {
      Request::Handshake,    Request::IdQuery,      Request::ReadD1386,   Request::ReadD1001,
      Request::ReadD1148,    Request::VersionQuery, Request::EraseRequest, Request::FollowUp,
      Request::BootHandshake, Request::BootId,      Request::BootVersion, Request::BootErase,
      Request::BootEraseEot, Request::BootUpdate,   Request::Block,       Request::FinalEot,
  };
  static constexpr FaultKind kKinds[] = {
      FaultKind::NoReply,      FaultKind::LostReply, FaultKind::Refusal,   FaultKind::WrongId,
      FaultKind::BadLrc,       FaultKind::LowerCaseHex, FaultKind::Garbage, FaultKind::ShortReply,
      FaultKind::LateReply,    FaultKind::FlashWriteError,
  };
  FaultPlan plan;
  // Between 0 and maxFaults faults inclusive.
  const uint32_t count = below(options.maxFaults + 1);
  for (uint32_t i = 0; i < count; ++i) {
    Fault f;
    f.request = kRequests[below(std::size(kRequests))];
    f.kind = kKinds[below(std::size(kKinds))];
    f.attempt = below(options.maxAttempt);
    // Runs of 1..maxAttempts attempts, or 1 when maxAttempts is 0, so a drawn fault always hits at
    // least once.
    f.attempts = 1 + below(options.maxAttempts);
    if (f.request == Request::Block) f.index = below(options.blocks);
    if (f.request == Request::BootErase) f.index = below(options.erases);
    // Every per-kind setting is drawn whatever the kind; only the ones the kind uses matter.
    f.byte5 = static_cast<uint8_t>(below(4));
    f.byte6 = static_cast<uint8_t>(below(6));
    f.id = static_cast<uint16_t>(random());
    // 0..18; 0 means one character short.
    f.length = below(19);
    // 3001..6000 ms.
    f.delayMs = 3001 + below(3000);
    plan.faults.push_back(f);
  }
  // One chance in four of one pull after 0..maxPullAfter-1 bytes.
  if (options.allowPullCable && below(4) == 0) {
    Fault pull;
    pull.kind = FaultKind::PullCable;
    pull.afterBytes = below(options.maxPullAfter);
    plan.faults.push_back(pull);
  }
  return plan;
}

// A value missing from the table gives "?".
const char* RequestName(Request r) {
  for (const auto& e : kRequestNames) {
    if (e.request == r) return e.name;
  }
  return "?";
}

const char* FaultKindName(FaultKind k) {
  for (const auto& e : kKindNames) {
    if (e.kind == k) return e.name;
  }
  return "?";
}

// Matching is exact and case-sensitive.
std::optional<Request> RequestFromName(const std::string& name) {
  for (const auto& e : kRequestNames) {
    if (name == e.name) return e.request;
  }
  return std::nullopt;
}

std::optional<FaultKind> FaultKindFromName(const std::string& name) {
  for (const auto& e : kKindNames) {
    if (name == e.name) return e.kind;
  }
  return std::nullopt;
}

// Splits on ','. An item without '=' (including an empty one from ",,"), an unknown name, or a bad
// number gives nothing, and only the applicability check below sets `why`. A repeated key keeps
// its last value. Empty text yields no items and fails for lack of a kind.
std::optional<Fault> ParseFault(const std::string& text, std::string* why) {
  Fault f;
  bool haveKind = false;
  std::vector<std::string> keys;
  std::stringstream items(text);
  std::string item;
  while (std::getline(items, item, ',')) {
    const size_t eq = item.find('=');
    if (eq == std::string::npos) return std::nullopt;
    const std::string key = item.substr(0, eq);
    keys.push_back(key);
    const std::string value = item.substr(eq + 1);
    if (key == "kind") {
      const auto k = FaultKindFromName(value);
      if (!k) return std::nullopt;
      f.kind = *k;
      haveKind = true;
      continue;
    }
    if (key == "req") {
      const auto r = RequestFromName(value);
      if (!r) return std::nullopt;
      f.request = *r;
      continue;
    }
    // Every key other than kind and req needs a number. A b5 or b6 above 0xFF, or an id above
    // 0xFFFF, falls through to the unknown-key branch.
    const auto n = ParseNumber(value);
    if (!n) return std::nullopt;
    if (key == "attempt") {
      f.attempt = *n;
    } else if (key == "count") {
      f.attempts = *n;
    } else if (key == "index") {
      f.index = *n;
    } else if (key == "b5" && *n <= 0xFF) {
      f.byte5 = static_cast<uint8_t>(*n);
    } else if (key == "b6" && *n <= 0xFF) {
      f.byte6 = static_cast<uint8_t>(*n);
    } else if (key == "id" && *n <= 0xFFFF) {
      f.id = static_cast<uint16_t>(*n);
    } else if (key == "length") {
      f.length = *n;
    } else if (key == "delay") {
      f.delayMs = *n;
    } else if (key == "jitter") {
      f.jitterMs = *n;
    } else if (key == "after") {
      f.afterBytes = *n;
    } else {
      return std::nullopt;
    }
  }
  // kind is required; without req the fault keeps Request::Any.
  if (!haveKind) return std::nullopt;
  // Checked only after every item is read, so "req=block,index=3,kind=badlrc" passes while
  // "kind=badlrc,index=3" fails.
  for (const std::string& key : keys) {
    if (!KeyApplies(key, f.kind, f.request)) {
      // index gets its own message because it depends on the request, not the kind.
      if (why != nullptr) {
        *why = key == "index" && f.kind != FaultKind::PullCable
                   ? "index applies only to req=block and req=boot-erase"
                   : key + " does not apply to kind=" + FaultKindName(f.kind);
      }
      return std::nullopt;
    }
  }
  return f;
}

std::string DescribeFault(const Fault& f) {
  std::ostringstream out;
  out << "kind=" << FaultKindName(f.kind) << ",req=" << RequestName(f.request);
  auto put = [&](const char* key, uint32_t value) {
    if (KeyApplies(key, f.kind, f.request)) out << ',' << key << '=' << value;
  };
  put("attempt", f.attempt);
  put("count", f.attempts);
  put("index", f.index);
  put("b5", f.byte5);
  put("b6", f.byte6);
  put("id", f.id);
  put("length", f.length);
  put("delay", f.delayMs);
  // jitter appears only when set, so descriptions of plain late replies stay unchanged.
  if (f.jitterMs != 0) put("jitter", f.jitterMs);
  put("after", f.afterBytes);
  return out.str();
}

}  // namespace sim
