// The plant analysis and the six closed-formula methods on a long recording.
#include <benchmark/benchmark.h>

#include <cmath>

#include "components/OrbMessages.h"
#include "identification/VelmoraIdent.h"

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

void AnalysisAndSixMethods(benchmark::State& run) {
  TSilent silent;
  orb::TScopedMessageSink sink(&silent);
  const int n = static_cast<int>(run.range(0));
  velmora::TBlockState lag, oscillation;
  FillResponse(lag, n, 40.0 / n, false);
  FillResponse(oscillation, n, 40.0 / n, true);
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

}  // namespace
