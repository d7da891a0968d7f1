// Step response of a third-order lag with a dead time of 150 grid steps.
#include <benchmark/benchmark.h>

#include "simulation/OrbSimul.h"

namespace {

void BM_SimulateThirdOrderWithDeadTime(benchmark::State& state) {
  const auto n = static_cast<int32_t>(state.range(0));
  const long double duration = 100;
  orb::TTransferModel model;
  model.NumDegree = 0;
  model.DenDegree = 3;
  model.Num[0] = 1.7L;
  // (1 + s)(1 + 2 s)(1 + 5 s)
  model.Den[0] = 1;
  model.Den[1] = 8;
  model.Den[2] = 17;
  model.Den[3] = 10;
  model.DeadTime = 150 * (duration / (n - 1));
  orb::TSingleList time;
  orb::TSingleList output;
  bool overflow = false;
  for (auto _ : state) {
    orb::SimulateModel(model, n, time, duration, output, overflow);
    benchmark::DoNotOptimize(output.Data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SimulateThirdOrderWithDeadTime)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
