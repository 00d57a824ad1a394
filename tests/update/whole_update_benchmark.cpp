// The whole stand-in KQ200 update in process, on the virtual clock: 506
// ERASEs and 8,096 blocks against the simulated PLC. The time spent inside
// the simulated PLC's link is measured apart and taken off, so that
// tool_us_per_block is the tool's own time per block.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "link/forwarding_link.h"
#include "tests/update/recording_operator.h"
#include "tests/update/test_image.h"
#include "update/image_limit.h"
#include "update/native_image.h"
#include "update/worker.h"
#include "sim/link/sim_link.h"

namespace {

using Clock = std::chrono::steady_clock;

// Forwards to the simulated PLC's link and adds up the time spent there.
class TimedLink final : public ForwardingLink {
 public:
  // Only the inner call is timed, so spent_ adds up the simulated PLC's share of a run. The
  // reference is shared with TimedLinks and the benchmark loop, which starts a fresh total for
  // each iteration.
  TimedLink(Link* inner, Clock::duration& spent) : ForwardingLink(inner), spent_(spent) {}
  uint32_t Write(const uint8_t* data, uint32_t count) override {
    const auto start = Clock::now();
    const uint32_t n = inner()->Write(data, count);
    spent_ += Clock::now() - start;
    return n;
  }
  uint32_t Read(uint8_t* buffer, uint32_t count) override {
    const auto start = Clock::now();
    const uint32_t n = inner()->Read(buffer, count);
    spent_ += Clock::now() - start;
    return n;
  }

 private:
  Clock::duration& spent_;
};

// Wraps every link the worker opens so that its reads and writes are timed. Close hands the inner
// link back to the inner provider and counts that call as simulator time too. Close assumes its
// argument came from Wrap on this provider.
class TimedLinks final : public LinkProvider {
 public:
  TimedLinks(LinkProvider& inner, Clock::duration& spent) : inner_(inner), spent_(spent) {}
  Link* OpenCom(const char* name) override { return Wrap(inner_.OpenCom(name)); }
  Link* OpenUsb(const char* suffix) override { return Wrap(inner_.OpenUsb(suffix)); }
  void Close(Link* link) override {
    const auto start = Clock::now();
    inner_.Close(static_cast<TimedLink*>(link)->inner());
    spent_ += Clock::now() - start;
  }

 private:
  // A failed open stays nullptr, so the worker sees the same failure. Wrappers are kept in links_
  // until the provider is destroyed, so a wrapper stays valid after Close.
  Link* Wrap(Link* link) {
    if (link == nullptr) return nullptr;
    links_.push_back(std::make_unique<TimedLink>(link, spent_));
    return links_.back().get();
  }
  LinkProvider& inner_;
  Clock::duration& spent_;
  std::vector<std::unique_ptr<TimedLink>> links_;
};

// The bytes are copied before Release, so the copy does not depend on the loaded resource. An
// image whose size is not the KQ200 limit is replaced by 0x1FB000 pattern bytes, so every run
// moves the same amount.
std::vector<uint8_t> StandInImage() {
  ImageBytes bytes;
  NativeBuiltInImage().Load(&bytes);
  std::vector<uint8_t> copy(bytes.data, bytes.data + bytes.length);
  NativeBuiltInImage().Release();
  if (copy.size() != ImageLimitFor("KQ200").maxLength) copy = PatternImage(0x1FB000);
  return copy;
}

void WholeKq200Update(benchmark::State& state) {
  const std::vector<uint8_t> bytes = StandInImage();
  // For 0x1FB000 bytes: (2,076,672 − 4,096) / 256 = 8,096 blocks, the divisor used by the
  // per-block counters.
  const uint32_t blocks = static_cast<uint32_t>((bytes.size() - 4096) / 256);
  double toolSeconds = 0;
  double simSeconds = 0;
  bool allSucceeded = true;
  for (auto _ : state) {
    // Building the bench, operator, links and shared state stays outside the library's timing;
    // only StartBurn is timed.
    state.PauseTiming();
    sim::PlcConfig config;
    config.model = "KQ200";
    config.keepTranscript = false;
    sim::SimBench bench(config);
    RecordingOperator ui(&bench.clock);
    Clock::duration inSim{};
    TimedLinks links(bench.links, inSim);
    TestImage image(bytes);
    ResetSharedState();
    std::strcpy(selectedPLC, "KQ200");
    SelectModelByName(selectedPLC);
    ParamStruct param{&ui, &links, &image};
    state.ResumeTiming();

    // StartBurn's wall time is also taken with steady_clock, so the time spent in the simulator
    // can be subtracted from the same measurement.
    const auto start = Clock::now();
    StartBurn(&param);
    const auto whole = Clock::now() - start;

    state.PauseTiming();
    // A run counts as good only if the simulated PLC holds every byte and saw 506 ERASEs. One bad
    // run fails the whole benchmark after the loop.
    allSucceeded = allSucceeded && bench.plc.HoldsImage(bytes.data(), bytes.size()) &&
                   bench.plc.Counters().erases == 506;
    toolSeconds += std::chrono::duration<double>(whole - inSim).count();
    simSeconds += std::chrono::duration<double>(inSim).count();
    state.ResumeTiming();
  }
  if (!allSucceeded) state.SkipWithError("the simulated PLC does not hold the image");
  const double runs = static_cast<double>(state.iterations());
  state.counters["blocks"] = blocks;
  // Example: 2 s of tool time in one run gives 2 / 8,096 × 1e6 ≈ 247 µs per block.
  state.counters["tool_us_per_block"] = toolSeconds / runs / blocks * 1e6;
  state.counters["sim_us_per_block"] = simSeconds / runs / blocks * 1e6;
  state.counters["tool_ms_per_update"] = toolSeconds / runs * 1e3;
}

// MinTime makes the library repeat whole updates until at least one second of unpaused time has
// been measured.
BENCHMARK(WholeKq200Update)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
