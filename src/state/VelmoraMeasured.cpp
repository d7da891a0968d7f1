#include "state/VelmoraMeasured.h"

#include <algorithm>

#include "state/VelmoraRun.h"

namespace velmora {

void UpdateMeasurement(TBlockState& state) {
  const float* y = state.FNormOutput.Data();
  const int32_t n = state.FNormOutput.Count();
  state.FNoise = EstimateNoise(y, n, FinalLevel(y, n));
  state.NoiseEdit.SetValue(100 * state.FNoise.Relative);
  state.FSmoothOutput.Clear();
  state.FSmoothing = {};
  if (state.SmoothCB)
    state.FSmoothing = SmoothResponse(state.FNormOutput, state.FSmoothOutput, state.SmoothWidth);
}

void SmoothCBClick(TBlockState& state) {
  UpdateMeasurement(state);
  state.HintText.clear();  // it advised on the data as they were read before
  state.Changed();
  state.Repaint(kPaintBox2 | kPaintBox3 | kPaintBox4);
}

void LoadRecording(TBlockState& state, long double stepWidth, const orb::TSingleList& input,
                   const orb::TSingleList& output, const orb::TSingleList& enable) {
  const int32_t n = std::min({input.Count(), output.Count(), enable.Count()});
  for (int32_t i = 0; i < n; ++i) {
    // Any enable value above 2.5 lets the sample through, so 5 stands for them all.
    const TStepInputs inputs{input.GetValue(i), output.GetValue(i), enable[i] != 0 ? 5.0L : 0.0L};
    if (i == 0)
      InitSimulation(state, stepWidth, inputs);
    else
      Simulate(state, stepWidth, inputs);
  }
  if (n > 0) EndSimulation(state);
}

}  // namespace velmora
