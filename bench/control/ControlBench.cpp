// Every tuning rule with its closed loop and margins on one identified model,
// and the two evaluations of one loop on their own.
#include <benchmark/benchmark.h>

#include "control/VelmoraControllers.h"

namespace {

// A P-T2-Tt plant as the refinement gives it.
velmora::TPlant Plant() {
  return *velmora::LagPlant(1.6, {6, 2.5}, 1.2);
}

void EveryRuleWithClosedLoopAndMargins(benchmark::State& run) {
  const velmora::TPlant plant = Plant();
  for (auto _ : run) benchmark::DoNotOptimize(velmora::TuneControllers(plant));
}
BENCHMARK(EveryRuleWithClosedLoopAndMargins)->Unit(benchmark::kMillisecond);

const velmora::TController& SimcPI(const velmora::TPlant& plant) {
  static const velmora::TTuning t =
      velmora::Tune(velmora::TTuningRule::kSimc, velmora::TControllerType::kPI, plant);
  return *t.Controller;
}

void MarginsOfOneLoop(benchmark::State& run) {
  const velmora::TPlant plant = Plant();
  for (auto _ : run) benchmark::DoNotOptimize(velmora::AnalyseLoop(plant.Transfer, SimcPI(plant)));
}
BENCHMARK(MarginsOfOneLoop)->Unit(benchmark::kMicrosecond);

void ClosedLoopOfOneLoop(benchmark::State& run) {
  const velmora::TPlant plant = Plant();
  const velmora::TRobustness r = velmora::AnalyseLoop(plant.Transfer, SimcPI(plant));
  for (auto _ : run)
    benchmark::DoNotOptimize(velmora::SimulateLoop(plant.Transfer, SimcPI(plant), r));
}
BENCHMARK(ClosedLoopOfOneLoop)->Unit(benchmark::kMicrosecond);

}  // namespace
