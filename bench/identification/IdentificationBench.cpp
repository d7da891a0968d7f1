// The plant analysis and the six closed-formula methods on a long recording.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "components/OrbMessages.h"
#include "identification/VelmoraIdent.h"
#include "identification/VelmoraModelCurve.h"
#include "state/VelmoraMeasured.h"

namespace {

class TSilent : public orb::IMessageSink {
 public:
  void ShowMessageBox(const std::string&, const std::string&, unsigned) override {}
};

// A normalised unit-step response of n samples every dt: P-T3 (three lags of
// 1.5) or, with oscillating set, a P-T2 with damping 0.3.
void FillResponse(velmora::TBlockState& state, int n, double dt, bool oscillating) {
  for (int i = 0; i < n; ++i) {
    const double t = i * dt;
    double y;
    if (oscillating) {
      const double d = 0.3, w0 = 1, wd = w0 * std::sqrt(1 - d * d);
      y = 1 -
          std::exp(-d * w0 * t) * (std::cos(wd * t) + d / std::sqrt(1 - d * d) * std::sin(wd * t));
    } else {
      const double x = t / 1.5;
      y = 1 - std::exp(-x) * (1 + x + x * x / 2);
    }
    state.FNormTime.Add(t);
    state.FNormInput.Add(1);
    state.FNormOutput.Add(2 * y);
  }
}

// The two responses of n samples over 40 s, with the messages silenced.
struct TResponses {
  explicit TResponses(int64_t n) : Sink(&Silent) {
    FillResponse(Lag, static_cast<int>(n), 40.0 / n, false);
    FillResponse(Oscillation, static_cast<int>(n), 40.0 / n, true);
  }
  TSilent Silent;
  orb::TScopedMessageSink Sink;
  velmora::TBlockState Lag, Oscillation;
};

// The same responses with a little uniform noise on the output, from a fixed
// generator so every run sees the same recording.
void AddNoise(velmora::TBlockState& state, double amplitude) {
  const int32_t n = state.FNormOutput.Count();
  std::vector<float> noisy(state.FNormOutput.Data(), state.FNormOutput.Data() + n);
  uint64_t seed = 88172645463325252ull;
  for (float& y : noisy) {
    seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
    y += static_cast<float>(amplitude * (static_cast<double>(seed >> 11) * 0x1p-53 - 0.5));
  }
  state.FNormOutput.Clear();
  std::copy(noisy.begin(), noisy.end(), state.FNormOutput.Extend(n));
}

// Küpfmüller on the lag and P-T2S on the oscillation, with noise: their cost
// per sample should not grow with the length of the recording.
void NoisyKuepfmuellerAndPT2S(benchmark::State& run) {
  TResponses responses(run.range(0));
  velmora::TBlockState &lag = responses.Lag, &oscillation = responses.Oscillation;
  AddNoise(lag, 0.02);
  AddNoise(oscillation, 0.02);
  // Noise can hide the plant type from the analysis; the user then picks it.
  for (velmora::TBlockState* state : {&lag, &oscillation}) {
    velmora::AnalyzeButtonClick(*state);
    state->CheckPlantType(1);
  }
  for (auto _ : run) {
    velmora::Button10Click(lag);
    velmora::PT2SButtonClick(oscillation);
    benchmark::DoNotOptimize(lag.FModelOutput.Count());
  }
  run.SetItemsProcessed(run.iterations() * run.range(0));
}
BENCHMARK(NoisyKuepfmuellerAndPT2S)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond);

void AnalysisAndSixMethods(benchmark::State& run) {
  TResponses responses(run.range(0));
  velmora::TBlockState &lag = responses.Lag, &oscillation = responses.Oscillation;
  for (auto _ : run) {
    velmora::AnalyzeButtonClick(lag);
    velmora::Button10Click(lag);
    velmora::Button11Click(lag);
    velmora::Button15Click(lag);
    velmora::PT1T2TuTgButtonClick(lag);
    velmora::NaslinButtonClick(lag);
    velmora::AnalyzeButtonClick(oscillation);
    velmora::PT2SButtonClick(oscillation);
    benchmark::DoNotOptimize(lag.FModelOutput.Count());
  }
}
BENCHMARK(AnalysisAndSixMethods)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// The analysis with automatic smoothing on the noisy responses: the smoother,
// then the low-order models fitted to read the record through.
void SmoothedAnalysis(benchmark::State& run) {
  TResponses responses(run.range(0));
  for (velmora::TBlockState* state : {&responses.Lag, &responses.Oscillation}) {
    AddNoise(*state, 0.02);
    state->SmoothCB = true;
    velmora::UpdateMeasurement(*state);
  }
  for (auto _ : run) {
    velmora::AnalyzeButtonClick(responses.Lag);
    velmora::AnalyzeButtonClick(responses.Oscillation);
    benchmark::DoNotOptimize(responses.Lag.FSmoothOutput.Count());
  }
}
BENCHMARK(SmoothedAnalysis)->Arg(3'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// One model curve of 1 M samples per structure (the argument), by the fast
// evaluator and, as the reference, by the extended formula per sample.
velmora::TClosedModel BenchModel(int64_t structure) {
  switch (structure) {
    case 0:
      return velmora::TPT1TtModel{2, 1.234L, 5.678L};
    case 1:
      return velmora::TPT1T2Model{2, 4.321L, 1.234L};
    case 2:
      return velmora::TPTnModel{2, 1.5L, 3};
    default:
      return velmora::TPT2SModel{2, 0.3001L, 1.0002L};
  }
}

std::vector<float> BenchTimes() {
  std::vector<float> times(1'000'000);
  for (size_t i = 0; i < times.size(); ++i) times[i] = static_cast<float>(i * 40.0 / times.size());
  return times;
}

void ModelCurve(benchmark::State& run) {
  const velmora::TClosedModel model = BenchModel(run.range(0));
  const std::vector<float> times = BenchTimes();
  std::vector<float> values(times.size());
  int32_t extended = 0;
  for (auto _ : run) {
    extended = velmora::EvaluateModelCurve(model, times.data(), values.data(),
                                           static_cast<int32_t>(times.size()));
    benchmark::DoNotOptimize(values.data());
  }
  run.counters["extended"] = extended;
}
BENCHMARK(ModelCurve)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void ModelCurveExtended(benchmark::State& run) {
  const velmora::TClosedModel model = BenchModel(run.range(0));
  const std::vector<float> times = BenchTimes();
  std::vector<float> values(times.size());
  for (auto _ : run) {
    for (size_t i = 0; i < times.size(); ++i)
      values[i] = static_cast<float>(velmora::ModelResponse(model, times[i]));
    benchmark::DoNotOptimize(values.data());
  }
}
BENCHMARK(ModelCurveExtended)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
