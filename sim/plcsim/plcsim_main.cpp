// plcsim: the simulated PLC on a pseudo-terminal, for the tool's real links.
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "sim/plc/simulated_plc.h"
#include "sim/plcsim/plcsim_options.h"
#include "sim/plcsim/pty_host.h"
#include "sim/plcsim/usb_host.h"

namespace {

// stopFlag goes to the hosts, which watch it to stop. stopRequested only marks the summary line as
// stopped.
volatile sig_atomic_t stopRequested = 0;
volatile int stopFlag = 0;

void OnSignal(int) {
  stopRequested = 1;
  stopFlag = 1;
}

// Each SIGUSR1 adds one here. PtyHost::Run receives the counter.
volatile int powerCycles = 0;

void OnPowerCycle(int) { powerCycles = powerCycles + 1; }

std::string Hex(const std::vector<uint8_t>& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string s;
  for (uint8_t b : bytes) {
    s.push_back(kDigits[b >> 4]);
    s.push_back(kDigits[b & 0x0F]);
  }
  return s;
}

// Only quotes and backslashes are escaped. Event texts are passed through otherwise unchanged.
std::string JsonString(const std::string& text) {
  std::string s = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') s.push_back('\\');
    s.push_back(c);
  }
  return s + "\"";
}

// Writes one JSON object per line for every transcript entry and every event. The stable sort by
// time keeps entries with equal times in the order they were added, so transcript entries come
// before events. It returns false when opening or writing the file failed.
bool WriteTranscript(const sim::SimulatedPlc& plc, const std::string& path) {
  struct Line {
    uint64_t at;
    std::string text;
  };
  std::vector<Line> lines;
  for (const auto& e : plc.Transcript()) {
    lines.push_back({e.atUs, "{\"t_us\":" + std::to_string(e.atUs) + ",\"dir\":\"" +
                                 (e.toPlc ? "to_plc" : "from_plc") + "\",\"hex\":\"" +
                                 Hex(e.bytes) + "\"}"});
  }
  for (const auto& e : plc.Events()) {
    lines.push_back(
        {e.atUs, "{\"t_us\":" + std::to_string(e.atUs) + ",\"event\":" + JsonString(e.what) + "}"});
  }
  std::stable_sort(lines.begin(), lines.end(),
                   [](const Line& a, const Line& b) { return a.at < b.at; });
  std::ofstream out(path);
  for (const auto& l : lines) out << l.text << '\n';
  return static_cast<bool>(out);
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // The whole file is read as raw bytes.
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// Writes what was asked for of one PLC and returns its verdict (0 or 1).
// `busPath` is empty for a single PLC; with several it names the PLC in the
// lines and the files.
int Finish(const sim::SimulatedPlc& plc, const sim::PlcsimOptions& options,
           const std::vector<uint8_t>& expected, const std::string& busPath);

int ServeUsb(const sim::PlcsimOptions& options, const std::vector<uint8_t>& expected);

}  // namespace

// Exits with 2 for bad options or an unreadable expected image and 3 for setup failures. Otherwise
// it returns Finish's verdict, or the USB path's result.
int main(int argc, char** argv) {
  std::string error;
  const auto options = sim::ParsePlcsimOptions(argc, argv, error);
  if (!options) {
    std::fprintf(stderr, "plcsim: %s (see --help)\n", error.c_str());
    return 2;
  }
  if (options->help) {
    std::fputs(sim::PlcsimHelp(), stdout);
    return 0;
  }
  std::vector<uint8_t> expected;
  if (!options->expectPath.empty() && !ReadFile(options->expectPath, expected)) {
    std::fprintf(stderr, "plcsim: cannot read %s\n", options->expectPath.c_str());
    return 2;
  }

  // Value-initialised, so the mask and flags are zero and only the handler is set.
  struct sigaction action {};
  action.sa_handler = OnSignal;
  if (options->usb) {
    // On the USB path the stop handlers are installed only after RunUnderPreload has succeeded.
    if (!sim::RunUnderPreload(argv)) {
      std::fprintf(stderr, "plcsim: cannot restart under the umockdev preload\n");
      return 3;
    }
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    return ServeUsb(*options, expected);
  }
  sim::SimulatedPlc plc(options->plc);
  sim::PtyHostOptions hostOptions;
  hostOptions.paceWire = options->paceWire;
  hostOptions.strictLine = options->strictLine;
  hostOptions.exitAfterUpdate = options->exitAfterUpdate;
  hostOptions.timeoutSeconds = options->timeoutSeconds;
  sim::PtyHost host(plc, hostOptions);
  if (!host.Open(error)) {
    std::fprintf(stderr, "plcsim: %s\n", error.c_str());
    return 3;
  }
  if (!options->linkPath.empty()) {
    // Any file already at the link path is removed first, so symlink does not fail on an existing
    // name.
    unlink(options->linkPath.c_str());
    if (symlink(host.SlavePath().c_str(), options->linkPath.c_str()) != 0) {
      std::fprintf(stderr, "plcsim: cannot make the link %s\n", options->linkPath.c_str());
      return 3;
    }
  }
  // The slave path goes to stdout and is flushed before Run blocks, so a caller reading it sees it
  // at once.
  std::printf("%s\n", host.SlavePath().c_str());
  std::fflush(stdout);

  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  // Ignoring SIGPIPE keeps the process alive to write its results instead of being killed by a
  // write to a closed peer.
  signal(SIGPIPE, SIG_IGN);
  struct sigaction cycle {};
  cycle.sa_handler = OnPowerCycle;
  sigaction(SIGUSR1, &cycle, nullptr);

  host.Run(stopFlag, powerCycles);

  // The link is removed before the results are written.
  if (!options->linkPath.empty()) unlink(options->linkPath.c_str());
  return Finish(plc, *options, expected, "");
}

namespace {

int ServeUsb(const sim::PlcsimOptions& options, const std::vector<uint8_t>& expected) {
  // The PLCs are held through unique_ptr, so the raw pointers given to the host stay valid while
  // the vector grows.
  std::vector<std::unique_ptr<sim::SimulatedPlc>> plcs;
  std::vector<sim::SimulatedPlc*> served;
  for (uint32_t i = 0; i < options.usbPlcs; ++i) {
    plcs.push_back(std::make_unique<sim::SimulatedPlc>(options.plc));
    served.push_back(plcs.back().get());
  }
  const sim::UsbHostOptions hostOptions{options.usbDecoys, options.usbOthers, options.usbDenyAccess,
                                        options.timeoutSeconds};
  sim::UsbHost host(served, hostOptions);
  std::string error;
  const int childStatus = host.Run(options.command, stopFlag, error);
  if (childStatus < 0) {
    std::fprintf(stderr, "plcsim: %s\n", error.c_str());
    return 3;
  }
  int verdict = 0;
  for (size_t i = 0; i < plcs.size(); ++i) {
    const std::string busPath = plcs.size() > 1 ? sim::PlcBusPath(hostOptions, i) : "";
    // The worst verdict of all PLCs wins, and each PLC's files and lines are named by its bus path
    // only when there are several PLCs.
    verdict = std::max(verdict, Finish(*plcs[i], options, expected, busPath));
  }
  for (const auto& name : host.OthersClaimed()) {
    std::fprintf(stderr, "plcsim: the tool opened %s, which is not a PLC\n", name.c_str());
    verdict = 1;
  }
  // The child's failure comes first.
  return childStatus != 0 ? childStatus : verdict;
}

int Finish(const sim::SimulatedPlc& plc, const sim::PlcsimOptions& options,
           const std::vector<uint8_t>& expected, const std::string& busPath) {
  // The suffix keeps the files of several PLCs apart, for example out.bin.<bus path>.
  const std::string suffix = busPath.empty() ? "" : "." + busPath;
  const std::string who = busPath.empty() ? "plcsim: " : "plcsim: " + busPath + ": ";
  if (!options.outPath.empty()) {
    // The image is written even when it is incomplete.
    std::ofstream out(options.outPath + suffix, std::ios::binary);
    out.write(reinterpret_cast<const char*>(plc.ReceivedImage().data()),
              static_cast<std::streamsize>(plc.ReceivedImage().size()));
  }
  // A failed transcript write is reported but does not change the verdict.
  if (!options.transcriptPath.empty() && !WriteTranscript(plc, options.transcriptPath + suffix)) {
    std::fprintf(stderr, "%scannot write %s%s\n", who.c_str(), options.transcriptPath.c_str(),
                 suffix.c_str());
  }
  const auto& c = plc.Counters();
  std::fprintf(stderr,
               "%s%s, %u restart requests, %u ERASE, %u blocks accepted, %u rejected, "
               "%zu bytes received%s\n",
               who.c_str(), plc.ImageComplete() ? "image complete" : "no complete image",
               c.eraseRequests, c.erases, c.blocksAccepted, c.blocksRejected,
               plc.ReceivedImage().size(), stopRequested != 0 ? " (stopped)" : "");
  // The verdict is 1 without a complete image, or when an expected file was given and the image
  // differs from it. Otherwise it is 0.
  if (!plc.ImageComplete()) return 1;
  if (!options.expectPath.empty() && !plc.HoldsImage(expected.data(), expected.size())) {
    std::fprintf(stderr, "%sthe received image differs from %s\n", who.c_str(),
                 options.expectPath.c_str());
    return 1;
  }
  return 0;
}

}  // namespace
