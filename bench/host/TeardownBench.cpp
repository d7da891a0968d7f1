// Disposing many blocks, as a host closes a large model: the time should grow
// with the number of blocks, not with its square, and the memory should come
// back.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "host/VelmoraExports.h"
#include "host/VelmoraHost.h"

namespace {

void EnsureApplication() {
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (!QApplication::instance()) new QApplication(argc, argv);
}

// The resident set of this process in MB.
double ResidentMegabytes() {
  std::ifstream status("/proc/self/statm");
  long pages = 0, resident = 0;
  status >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1e6;
}

void DisposeBlocks(benchmark::State& run) {
  EnsureApplication();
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

// Rounds of blocks created and disposed by a host without an event loop: each
// round should take as long as the first, and after the last dispose the
// resident set should be back near where it started (the first window loads
// fonts and the style, and Qt keeps tables sized for the most widgets it has
// held at once). Arguments: rounds, blocks per round. Run one case at a time
// (--benchmark_filter) for figures undisturbed by the other benchmarks.
void CreateAndDisposeRounds(benchmark::State& run) {
  EnsureApplication();
  const auto rounds = static_cast<int>(run.range(0));
  const auto blocks = static_cast<size_t>(run.range(1));
  for (auto _ : run) {
    run.counters["rss_start_MB"] = ResidentMegabytes();
    double full = 0;
    for (int round = 1; round <= rounds; ++round) {
      const auto start = std::chrono::steady_clock::now();
      std::vector<std::vector<unsigned char>> records(
          blocks, std::vector<unsigned char>(velmora::kBlockRecordSize, 0));
      for (auto& record : records) InitUserDLL(record.data());
      full = std::max(full, ResidentMegabytes());
      for (auto& record : records) DisposeUserDLL(record.data());
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      const std::string suffix = std::to_string(round);
      run.counters["round" + suffix + "_s"] = took.count();
      run.counters["rss" + suffix + "_MB"] = ResidentMegabytes();
    }
    run.counters["rss_full_MB"] = full;
  }
}
BENCHMARK(CreateAndDisposeRounds)
    ->Args({8, 200})
    ->Args({1, 1000})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

}  // namespace
