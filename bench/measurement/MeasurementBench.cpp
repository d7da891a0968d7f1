// Noise estimate and smoothing of a long noisy step response.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "measurement/VelmoraNoise.h"
#include "measurement/VelmoraSmooth.h"

namespace {

// A P-T2 step response with a dead time of a tenth of the record and 1 % noise.
std::vector<float> NoisyResponse(int n) {
  std::mt19937 random(5);
  std::normal_distribution<double> noise(0, 0.01);
  std::vector<float> y(n);
  for (int i = 0; i < n; ++i) {
    const double t = 30.0 * (i - n / 10) / n;
    const double clean = t > 0 ? 1 - 2 * std::exp(-t / 2) + std::exp(-t) : 0;
    y[i] = static_cast<float>(clean + noise(random));
  }
  return y;
}

void NoiseAndSmoothing(benchmark::State& run) {
  const int n = static_cast<int>(run.range(0));
  const std::vector<float> y = NoisyResponse(n);
  std::vector<float> out(n);
  for (auto _ : run) {
    benchmark::DoNotOptimize(velmora::EstimateNoise(y.data(), n, y.back()));
    benchmark::DoNotOptimize(velmora::SmoothResponse(y.data(), n, out.data()));
    benchmark::ClobberMemory();
  }
  run.SetItemsProcessed(run.iterations() * n);
}
BENCHMARK(NoiseAndSmoothing)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The noise estimate alone.
void NoiseOnly(benchmark::State& run) {
  const int n = static_cast<int>(run.range(0));
  const std::vector<float> y = NoisyResponse(n);
  for (auto _ : run) benchmark::DoNotOptimize(velmora::EstimateNoiseSigma(y.data(), n));
}
BENCHMARK(NoiseOnly)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
