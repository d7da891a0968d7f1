// "Alle ermitteln" with the refinement of every method's model, and the
// refinement of each structure alone, on a noisy recording of 3000 and of a
// million samples; the model driven by a PRBS against the step response.
#include <benchmark/benchmark.h>

#include <random>

#include "components/OrbMessages.h"
#include "identification/VelmoraIdent.h"
#include "identification/VelmoraMethods.h"
#include "refine/RefineFit.h"

namespace velmora {
namespace {

class TSilentSink : public orb::IMessageSink {
 public:
  void ShowMessageBox(const std::string&, const std::string&, unsigned) override {}
};

constexpr double kDuration = 40;

// The response of plant with noise of the given share of its gain, as the
// normalisation leaves it.
void FillRecording(TBlockState& state, int n, const TStepModel& plant, double level = 0.01) {
  std::mt19937 rng(3);
  std::normal_distribution<double> noise(0, level * plant.Params[0]);
  state.FNormTime.Clear();
  state.FNormInput.Clear();
  state.FNormOutput.Clear();
  for (int i = 0; i < n; ++i) {
    const double t = kDuration * i / (n - 1);
    state.FNormTime.Add(t);
    state.FNormInput.Add(1);
    state.FNormOutput.Add(StepResponse(plant, t) + (level > 0 ? noise(rng) : 0));
  }
}

const TStepModel kPlant{TStructureKind::kPT2Tt, 1, {0.8, 4, 1, 2}};

void RunAllMethods(TBlockState& state) {
  AnalyzeButtonClick(state);
  for (const TMethod& method : Methods()) method.Click(state);
}

// Arg 1: with the refinement of every method's model, 0: the methods alone.
// The methods read the exact response, as they would read a smoothed one; the
// refinement fits the noisy samples.
void BM_AllMethods(benchmark::State& bench) {
  TSilentSink sink;
  orb::TScopedMessageSink scoped(&sink);
  const int n = static_cast<int>(bench.range(0));
  TBlockState state;
  FillRecording(state, n, kPlant, 0);
  const std::span<const float> time(state.FNormTime.Data(), n);
  TBlockState noisy;
  FillRecording(noisy, n, kPlant);
  const std::span<const float> output(noisy.FNormOutput.Data(), n);
  int refined = 0;
  for (auto _ : bench) {
    RunAllMethods(state);
    refined = 0;
    if (bench.range(1))
      for (const TMethod& method : Methods())
        refined += RefineModel(method.Seed(state), time, output).Ok;
    benchmark::DoNotOptimize(refined);
  }
  bench.counters["refined"] = refined;
}
BENCHMARK(BM_AllMethods)->ArgsProduct({{3000, 1000000}, {0, 1}})->Unit(benchmark::kMillisecond);

// One structure from a seed 30 % off, on a recording of its own model.
void BM_RefineStructure(benchmark::State& bench) {
  const auto kind = static_cast<TStructureKind>(bench.range(0));
  const int n = static_cast<int>(bench.range(1));
  TStepModel truth{kind, 3, {1.5, 2, 1, 1}};
  if (kind == TStructureKind::kPT2STt) truth.Params = {1.5, 0.3, 1, 1};
  TBlockState state;
  FillRecording(state, n, truth);
  TStepModel seed = truth;
  for (int k = 0; k < seed.ParamCount(); ++k) seed.Params[k] *= k % 2 ? 1.3 : 0.7;
  const std::span<const float> time(state.FNormTime.Data(), state.FNormTime.Count());
  const std::span<const float> output(state.FNormOutput.Data(), state.FNormOutput.Count());
  TRefineResult result;
  for (auto _ : bench) {
    result = RefineModel(seed, time, output);
    benchmark::DoNotOptimize(result);
  }
  bench.SetLabel(StructureInfo(kind).Name);
  bench.counters["iterations"] = result.Iterations;
  bench.counters["ok"] = result.Ok;
}
BENCHMARK(BM_RefineStructure)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {3000, 1000000}})
    ->Unit(benchmark::kMillisecond);

// Every structure on 100 000 samples, from a seed 30 % off: arg 1 = 0 the step
// response (the closed form, fitted on a subset), 1 a PRBS recording with 1 %
// noise (the model driven by the recorded input, fitted on every sample).
void BM_RefineDrivenAgainstStep(benchmark::State& bench) {
  const auto kind = static_cast<TStructureKind>(bench.range(0));
  const bool prbs = bench.range(1) != 0;
  constexpr int n = 100000;
  TStepModel truth{kind, 3, {1.5, 2, 1, 1}};
  if (kind == TStructureKind::kPT2STt) truth.Params = {1.5, 0.3, 1, 1};
  TBlockState state;
  FillRecording(state, n, truth);
  std::vector<float> input(n, 1.0f);
  std::vector<float> output(state.FNormOutput.Data(), state.FNormOutput.Data() + n);
  const std::span<const float> time(state.FNormTime.Data(), n);
  if (prbs) {
    std::mt19937 rng(5);
    std::normal_distribution<double> noise(0, 0.01 * truth.Params[0]);
    for (int k = 1; k < n; ++k)
      input[k] = (k - 1) % 2000 ? input[k - 1] : (rng() & 1 ? 1.0f : -1.0f);
    input[0] = 0;
    const std::vector<double> y = ModelOutput(truth, time, input);
    for (int k = 0; k < n; ++k) output[k] = static_cast<float>(y[k] + noise(rng));
  }
  TRefineOptions options;
  if (prbs) options.Input = input;
  TStepModel seed = truth;
  for (int k = 0; k < seed.ParamCount(); ++k) seed.Params[k] *= k % 2 ? 1.3 : 0.7;
  TRefineResult result;
  for (auto _ : bench) {
    result = RefineModel(seed, time, output, options);
    benchmark::DoNotOptimize(result);
  }
  bench.SetLabel(std::string(StructureInfo(kind).Name) + (prbs ? " PRBS" : " step"));
  bench.counters["iterations"] = result.Iterations;
  bench.counters["ok"] = result.Ok;
}
BENCHMARK(BM_RefineDrivenAgainstStep)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora
