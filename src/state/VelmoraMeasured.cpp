#include "state/VelmoraMeasured.h"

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
  state.Changed();
  state.Repaint(kPaintBox2 | kPaintBox3 | kPaintBox4);
}

}  // namespace velmora
