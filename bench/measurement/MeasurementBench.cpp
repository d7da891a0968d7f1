// Noise estimate and smoothing of a long noisy step response.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "measurement/VelmoraNoise.h"
#include "measurement/VelmoraSmooth.h"

namespace {

// A step response with a dead time of a tenth of the record and 1 % noise: a
// P-T2, or an oscillating P-T2S (d = 0.3), which the smoother solves twice.
std::vector<float> NoisyResponse(int n, bool oscillating = false) {
  std::mt19937 random(5);
  std::normal_distribution<double> noise(0, 0.01);
  std::vector<float> y(n);
  const int stepAt = n / 10;
  for (int i = 0; i < n; ++i) {
    const double t = 30.0 * (i - stepAt) / n;
    const double lags = 1 - 2 * std::exp(-t / 2) + std::exp(-t);
    const double swing =
        1 - std::exp(-0.3 * t) * (std::cos(0.954 * t) + 0.314 * std::sin(0.954 * t));
    y[i] = static_cast<float>((t > 0 ? (oscillating ? swing : lags) : 0) + noise(random));
  }
  return y;
}

void NoiseAndSmoothing(benchmark::State& run) {
  const int n = static_cast<int>(run.range(0));
  const std::vector<float> y = NoisyResponse(n, run.range(1) != 0);
  std::vector<float> out(n);
  for (auto _ : run) {
    benchmark::DoNotOptimize(velmora::EstimateNoise(y.data(), n, y.back()));
    benchmark::DoNotOptimize(velmora::SmoothResponse(y.data(), n, out.data()));
    benchmark::ClobberMemory();
  }
  run.SetItemsProcessed(run.iterations() * n);
}
BENCHMARK(NoiseAndSmoothing)
    ->ArgNames({"n", "oscillating"})
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->Unit(benchmark::kMillisecond);

// The noise estimate alone.
void NoiseOnly(benchmark::State& run) {
  const int n = static_cast<int>(run.range(0));
  const std::vector<float> y = NoisyResponse(n);
  for (auto _ : run) benchmark::DoNotOptimize(velmora::EstimateNoiseSigma(y.data(), n));
}
BENCHMARK(NoiseOnly)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
