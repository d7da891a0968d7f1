#include "state/VelmoraNorm.h"

#include <cmath>

#include "state/VelmoraMeasured.h"

namespace velmora {

namespace {
// Replaces the normalised output by its difference quotient. Without a usable
// step width (fewer than two samples, or a width of 0 or not finite) there is no
// quotient: the output becomes all zeros, so the lists keep their length.
void TakeDifferenceQuotient(TBlockState& state) {
  const orb::TSingleList& rec = state.FRecTime;
  long double dt = 0;
  if (rec.Count() >= 2) dt = rec.GetValue(1) - rec.GetValue(0);
  const bool usable = dt != 0 && std::isfinite(dt);
  orb::TSingleList quotient;
  const int32_t n = state.FNormTime.Count();
  quotient.Reserve(n);
  if (n > 0) quotient.Add(0);
  for (int32_t k = 1; k < n; ++k) {
    const long double dy =
        static_cast<long double>(state.FNormOutput[k]) - state.FNormOutput[k - 1];
    const long double q = usable ? dy / dt : 0;
    quotient.Add(std::isfinite(static_cast<float>(q)) ? q : 0);
  }
  state.FNormOutput.Assign(quotient);
}
}  // namespace

void Normalise(TBlockState& state) {
  state.FNormTime.Clear();
  state.FNormInput.Clear();
  state.FNormOutput.Clear();
  const int32_t n = state.FRecTime.Count();
  for (int32_t i = 0; i < n; ++i) {
    const long double t = state.FRecTime[i];
    const long double start = state.tStartEdit.GetValue();
    if (start > t || state.tEndEdit.GetValue() < t) continue;
    state.FNormTime.Add(t - start);
    state.FNormInput.Add(state.FRecInput.GetValue(i) - state.InOffsetEdit.GetValue());
    state.FNormOutput.Add(state.FRecOutput.GetValue(i) - state.OutOffsetEdit.GetValue());
  }
  if (state.ICB) TakeDifferenceQuotient(state);
  UpdateMeasurement(state);
}

void Button2Click(TBlockState& state, int tag) {
  switch (tag) {
    case 1:
      state.tStartEdit.SetValue(state.t1CursorEdit.GetValue());
      break;
    case 2:
      state.tEndEdit.SetValue(state.t2CursorEdit.GetValue());
      break;
    case 3:
      state.InOffsetEdit.SetValue(state.In1CursorEdit.GetValue());
      break;
    case 4:
      state.InOffsetEdit.SetValue(state.In2CursorEdit.GetValue());
      break;
    case 5:
      state.OutOffsetEdit.SetValue(state.Out1CursorEdit.GetValue());
      break;
    case 6:
      state.OutOffsetEdit.SetValue(state.Out2CursorEdit.GetValue());
      break;
    default:
      break;
  }
  Normalise(state);
  for (std::string& caption : state.PageControl2Captions)
    if (!caption.empty()) caption[0] = state.ICB ? 'I' : 'P';
  state.Changed();
  state.Repaint(kPaintBox1 | kPaintBox2 | kPaintBox3);
}

void OutEditChange(TBlockState& state) {
  const long double in = state.InEdit.GetValue();
  if (in == 0) return;
  const long double ks = state.OutEdit.GetValue() / in;
  if (std::isfinite(ks)) state.KSEdit.SetValue(ks);
}

}  // namespace velmora
