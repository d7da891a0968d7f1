// A long run recorded through the exports, as the host drives it.
#include <benchmark/benchmark.h>

#include <QApplication>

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
  if (!QApplication::instance()) new QApplication(argc, argv);
  std::vector<unsigned char> record(velmora::kBlockRecordSize, 0);
  InitUserDLL(record.data());
  const int64_t steps = run.range(0);
  unsigned char packed[30] = {};
  size_t peakBytes = 0;
  for (auto _ : run) {
    long double values[3] = {1, 0, 0};
    std::memcpy(packed, &values[0], 10);
    InitSimulationDLL2(0.001L, record.data(), packed, nullptr);
    for (int64_t k = 1; k < steps; ++k) {
      values[1] = static_cast<long double>(k);
      std::memcpy(packed + 10, &values[1], 10);
      SimulateDLL2(0, 0.001L, record.data(), packed, nullptr);
    }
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
