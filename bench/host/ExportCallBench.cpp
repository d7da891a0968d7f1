// A long run recorded as a host drives it: the module loaded with dlopen and
// SimulateDLL2 called through a pointer with its two extended arguments,
// beside the same calls into an export that does nothing.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using TSimulate = void (*)(long double, long double, void*, const void*, void*);
using TInitSimulation = void (*)(long double, void*, const void*, void*);
using TBlockCall = void (*)(void*);

constexpr int64_t kSteps = 10'000'000;
constexpr int kBlockRecordSize = 5583;

void* Symbol(void* module, const char* name) {
  return module ? dlsym(module, name) : nullptr;
}

// The host fills its input array well before the call; a ring of prepared
// arrays stands in for that.
class TInputRing {
 public:
  static constexpr int kRing = 1024;
  TInputRing() : packed_(30 * kRing, 0) {
    for (int i = 0; i < kRing; ++i) {
      const long double values[3] = {1, 0.001L * i, 0};
      for (int v = 0; v < 3; ++v) std::memcpy(&packed_[30 * i + 10 * v], &values[v], 10);
    }
  }
  const void* At(int64_t k) const { return &packed_[30 * (k % kRing)]; }

 private:
  std::vector<unsigned char> packed_;
};

void RunSteps(benchmark::State& run, TSimulate simulate, void* record,
              TInitSimulation init = nullptr) {
  const TInputRing inputs;
  for (auto _ : run) {
    if (init) init(0.001L, record, inputs.At(0), nullptr);
    for (int64_t k = 1; k < kSteps; ++k) simulate(0, 0.001L, record, inputs.At(k), nullptr);
    benchmark::ClobberMemory();
  }
  run.counters["steps_per_s"] = benchmark::Counter(static_cast<double>(kSteps),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

void BM_RecordThroughExports(benchmark::State& run) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  void* module = dlopen(VELMORA_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
  const auto initUser = reinterpret_cast<TBlockCall>(Symbol(module, "InitUserDLL"));
  const auto dispose = reinterpret_cast<TBlockCall>(Symbol(module, "DisposeUserDLL"));
  const auto init = reinterpret_cast<TInitSimulation>(Symbol(module, "InitSimulationDLL2"));
  const auto simulate = reinterpret_cast<TSimulate>(Symbol(module, "SimulateDLL2"));
  if (!initUser || !dispose || !init || !simulate) {
    run.SkipWithError(dlerror());
    return;
  }
  std::vector<unsigned char> record(kBlockRecordSize, 0);
  initUser(record.data());
  RunSteps(run, simulate, record.data(), init);
  dispose(record.data());
}
BENCHMARK(BM_RecordThroughExports)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_EmptyExportCall(benchmark::State& run) {
  void* module = dlopen(VELMORA_FLOOR_PATH, RTLD_NOW | RTLD_LOCAL);
  const auto simulate = reinterpret_cast<TSimulate>(Symbol(module, "SimulateDLL2"));
  if (!simulate) {
    run.SkipWithError(dlerror());
    return;
  }
  std::vector<unsigned char> record(kBlockRecordSize, 0);
  RunSteps(run, simulate, record.data());
}
BENCHMARK(BM_EmptyExportCall)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
