// The page "Vergleich" as the user drives it: "Alle ermitteln" with
// "Optimieren" (the analysis, every method, every model refined and ranked),
// and a paint of its plot with every model curve, on 3000 and a million samples.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "compare/VelmoraCompare.h"
#include "components/OrbMessages.h"
#include "plot/OrbRecordingCanvas.h"
#include "views/VelmoraCompareView.h"

namespace velmora {
namespace {

class TSilentSink : public orb::IMessageSink {
 public:
  void ShowMessageBox(const std::string&, const std::string&, unsigned) override {}
};

void FillRecording(TBlockState& state, int n) {
  const TStepModel plant{TStructureKind::kPT2Tt, 1, {0.8, 4, 1, 2}};
  for (int i = 0; i < n; ++i) {
    const double t = 40.0 * i / (n - 1);
    state.FNormTime.Add(t);
    state.FNormInput.Add(1);
    state.FNormOutput.Add(StepResponse(plant, t));
  }
}

void BM_CompareAllRefined(benchmark::State& bench) {
  TSilentSink sink;
  orb::TScopedMessageSink scoped(&sink);
  TBlockState state;
  FillRecording(state, static_cast<int>(bench.range(0)));
  size_t refined = 0;
  for (auto _ : bench) {
    const auto rows = CompareAll(state, true);
    refined = std::count_if(rows.begin(), rows.end(), [](auto& r) { return r.Refined(); });
    benchmark::DoNotOptimize(refined);
  }
  bench.counters["refined"] = static_cast<double>(refined);
}
BENCHMARK(BM_CompareAllRefined)->Arg(3000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_ComparePlot(benchmark::State& bench) {
  TSilentSink sink;
  orb::TScopedMessageSink scoped(&sink);
  TBlockState state;
  FillRecording(state, static_cast<int>(bench.range(0)));
  const auto rows = CompareAll(state, true);
  TCompareView view(state);
  for (auto _ : bench) {
    orb::TRecordingCanvas canvas;
    benchmark::DoNotOptimize(view.Paint(canvas, {0, 0, 1000, 650}, rows, 0));
  }
}
BENCHMARK(BM_ComparePlot)->Arg(3000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora
