// Disposing many blocks, as a host closes a large model: the time should grow
// with the number of blocks, not with its square.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <unistd.h>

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

// Rounds of 200 blocks created and disposed by a host without an event loop:
// each round should take as long as the first, and the memory should return.
void CreateAndDisposeRounds(benchmark::State& run) {
  EnsureApplication();
  constexpr int kRounds = 8, kBlocks = 200;
  for (auto _ : run) {
    run.counters["rss_start_MB"] = ResidentMegabytes();
    for (int round = 1; round <= kRounds; ++round) {
      const auto start = std::chrono::steady_clock::now();
      std::vector<std::vector<unsigned char>> records(
          kBlocks, std::vector<unsigned char>(velmora::kBlockRecordSize, 0));
      for (auto& record : records) InitUserDLL(record.data());
      for (auto& record : records) DisposeUserDLL(record.data());
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      const std::string suffix = std::to_string(round);
      run.counters["round" + suffix + "_s"] = took.count();
      run.counters["rss" + suffix + "_MB"] = ResidentMegabytes();
    }
  }
}
BENCHMARK(CreateAndDisposeRounds)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
