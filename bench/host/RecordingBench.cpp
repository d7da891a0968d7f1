// A long run recorded through the exports, as the host drives it.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/VelmoraExports.h"
#include "host/VelmoraHost.h"
#include "window/VelmoraFm.h"

namespace {

void RecordRun(benchmark::State& run) {
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (!QApplication::instance()) new QApplication(argc, argv);
  std::vector<unsigned char> record(velmora::kBlockRecordSize, 0);
  InitUserDLL(record.data());
  const int64_t steps = run.range(0);
  // The host fills its input array well before the call; a ring of prepared
  // arrays stands in for that.
  constexpr int kRing = 1024;
  std::vector<unsigned char> packed(30 * kRing, 0);
  for (int i = 0; i < kRing; ++i) {
    const long double values[3] = {1, 0.001L * i, 0};
    for (int v = 0; v < 3; ++v) std::memcpy(&packed[30 * i + 10 * v], &values[v], 10);
  }
  size_t peakBytes = 0;
  for (auto _ : run) {
    InitSimulationDLL2(0.001L, record.data(), packed.data(), nullptr);
    for (int64_t k = 1; k < steps; ++k)
      SimulateDLL2(0, 0.001L, record.data(), &packed[30 * (k % kRing)], nullptr);
    const velmora::TBlockState& state = velmora::FindBlockForm(record.data())->State();
    peakBytes = state.FRecTime.CapacityBytes() + state.FRecInput.CapacityBytes() +
                state.FRecOutput.CapacityBytes();
    benchmark::DoNotOptimize(peakBytes);
  }
  run.counters["steps_per_s"] =
      benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsIterationInvariantRate);
  run.counters["peak_bytes_per_step"] = static_cast<double>(peakBytes) / static_cast<double>(steps);
  DisposeUserDLL(record.data());
}
BENCHMARK(RecordRun)->Arg(10'000'000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
