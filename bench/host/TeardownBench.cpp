// Disposing many blocks, as a host closes a large model: the time should grow
// with the number of blocks, not with its square.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <vector>

#include "host/VelmoraExports.h"
#include "host/VelmoraHost.h"

namespace {

void DisposeBlocks(benchmark::State& run) {
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (!QApplication::instance()) new QApplication(argc, argv);
  const auto count = static_cast<size_t>(run.range(0));
  for (auto _ : run) {
    run.PauseTiming();
    std::vector<std::vector<unsigned char>> records(
        count, std::vector<unsigned char>(velmora::kBlockRecordSize, 0));
    for (auto& record : records) InitUserDLL(record.data());
    run.ResumeTiming();
    for (auto& record : records) DisposeUserDLL(record.data());
  }
}
BENCHMARK(DisposeBlocks)
    ->Arg(100)
    ->Arg(200)
    ->Arg(400)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
