/*
 * Rebuilds each port's run in the parent from its child's events, given as key-value maps, and
 * turns the runs into text. Apply folds one event into a PortRun according to its "event" kind;
 * LiveLine, SummaryTable and InventoryTable read the fields it fills, together with status and
 * seconds, which the parent sets itself. WorstStatus folds the exit statuses into one, with a run
 * that has no status counting as 255.
 */
#include "cli/parallel/child_runs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// A missing key gives 0, and so does a value that atoi cannot read as a number.
int Int(const std::map<std::string, std::string>& event, const char* name) {
  const auto it = event.find(name);
  return it == event.end() ? 0 : std::atoi(it->second.c_str());
}

// A missing key gives an empty string, so an absent field reads like an empty one.
std::string Get(const std::map<std::string, std::string>& event, const char* name) {
  const auto it = event.find(name);
  return it == event.end() ? std::string() : it->second;
}

}  // namespace

void PortRun::Apply(const std::map<std::string, std::string>& event) {
  // An unknown kind, or an event with no "event" key, leaves the run unchanged.
  const std::string kind = Get(event, "event");
  if (kind == "phase") {
    // A new phase starts with its own progress, never the last one's.
    phase = Get(event, "phase");
    percent = Int(event, "percent");
  } else if (kind == "progress") {
    percent = Int(event, "percent");
    elapsed = Int(event, "elapsed");
    // Taking the larger value means a later event that reports fewer errors never lowers the
    // count.
    retries = std::max(retries, Int(event, "total_errors"));
  } else if (kind == "retry") {
    retries = std::max(retries, Int(event, "total_errors"));
  } else if (kind == "prompt") {
    prompt = Get(event, "text");
  } else if (kind == "answered") {
    prompt.clear();
  } else if (kind == "start") {
    usbSerial = Get(event, "usb_serial");
  } else if (kind == "check") {
    const std::string id = Get(event, "identifier");
    // "null" means no value and leaves the field empty; otherwise the identifier and its models
    // are joined, e.g. "0x3010" and "KQ200, KQ200-AIO" give "0x3010 KQ200, KQ200-AIO".
    identifier = id == "null" ? "" : id + " " + Get(event, "identifier_models");
    const std::string found = Get(event, "variant");
    variant = found == "null" ? "" : found;
    const std::string version = Get(event, "bootloader_version");
    bootloaderVersion = version == "null" ? "" : version;
    verdict = Get(event, "verdict");
  } else if (kind == "final") {
    finalText = Get(event, "text");
    finalCaption = Get(event, "caption");
  }
}

std::string PortRun::LiveLine() const {
  char line[512];
  // An ended run shows its final message; otherwise a waiting prompt comes before progress. Each
  // line is cut at 511 characters by snprintf.
  if (Ended()) {
    std::snprintf(line, sizeof line, "%s: %s%s%s", port.c_str(), finalCaption.c_str(),
                  finalCaption.empty() ? "" : ": ",
                  finalText.empty() ? "(no final message)" : finalText.c_str());
  } else if (!prompt.empty()) {
    std::snprintf(line, sizeof line, "%s: %s", port.c_str(), prompt.c_str());
  } else {
    // E.g. port "p1", phase "Writing", 42, 17, 3 gives "p1: Writing      42 %   17 sec  retries
    // 3"; the phase is padded to 11 columns so the numbers line up across ports.
    std::snprintf(line, sizeof line, "%s: %-11s %3d %%  %3d sec  retries %d", port.c_str(),
                  phase.c_str(), percent, elapsed, retries);
  }
  return line;
}

std::string SummaryTable(const std::vector<PortRun>& runs) {
  // The column starts as wide as its heading "port" and grows to the longest port name.
  size_t portWidth = 4;
  for (const PortRun& run : runs) portWidth = std::max(portWidth, run.port.size());
  const int width = static_cast<int>(portWidth);
  char row[1024];
  std::snprintf(row, sizeof row, "%-*s  %6s  %7s  %7s  %s\n", width, "port", "status", "time",
                "retries", "final message");
  std::string table = row;
  for (const PortRun& run : runs) {
    // plcburn's own ends (an interruption) have no caption.
    const std::string message = run.finalText.empty()      ? "(no final message)"
                                : run.finalCaption.empty() ? run.finalText
                                                           : run.finalCaption + ": " + run.finalText;
    // "%5.1f s" fills the 7 columns of the "time" heading; e.g. 12.34 seconds prints " 12.3 s".
    std::snprintf(row, sizeof row, "%-*s  %6d  %5.1f s  %7d  %s\n", width, run.port.c_str(),
                  run.status, run.seconds, run.retries, message.c_str());
    table += row;
  }
  return table;
}

std::string InventoryTable(const std::vector<PortRun>& runs) {
  const char* const heads[] = {"port", "usb serial", "identifier", "variant", "bootloader"};
  // Each width starts at its heading's length and grows to the widest cell in that column.
  size_t widths[5];
  for (size_t c = 0; c < 5; ++c) widths[c] = std::string(heads[c]).size();
  auto cells = [](const PortRun& run) {
    // An empty value is shown as "-".
    auto dash = [](const std::string& text) { return text.empty() ? std::string("-") : text; };
    return std::vector<std::string>{run.port, dash(run.usbSerial), dash(run.identifier),
                                    dash(run.variant), dash(run.bootloaderVersion)};
  };
  for (const PortRun& run : runs) {
    const auto row = cells(run);
    for (size_t c = 0; c < 5; ++c) widths[c] = std::max(widths[c], row[c].size());
  }
  auto line = [&](const std::vector<std::string>& row, const std::string& status,
                  const std::string& verdict) {
    std::string text;
    for (size_t c = 0; c < 5; ++c) {
      // Every cell is padded to its column's width plus two spaces; the width is at least the
      // cell's size, so the subtraction cannot wrap.
      text += row[c] + std::string(widths[c] - row[c].size() + 2, ' ');
    }
    return text + status + "  " + verdict + "\n";
  };
  std::string table = line({heads, heads + 5}, "status", "verdict");
  for (const PortRun& run : runs) {
    char status[16];
    // Right-aligned in six columns, under the six-letter heading "status".
    std::snprintf(status, sizeof status, "%6d", run.status);
    // A run that ended before its check (an image or port refused) has its final message.
    const std::string verdict = !run.verdict.empty()     ? run.verdict
                                : !run.finalText.empty() ? run.finalText
                                                         : "(no verdict)";
    table += line(cells(run), status, verdict);
  }
  return table;
}

int WorstStatus(const std::vector<PortRun>& runs) {
  int worst = 0;
  for (const PortRun& run : runs) {
    // A run that never reported its end counts as the worst there is.
    worst = std::max(worst, run.Ended() ? run.status : 255);
  }
  return worst;
}
