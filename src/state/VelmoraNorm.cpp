#include "state/VelmoraNorm.h"

#include <algorithm>
#include <cmath>

#include "state/VelmoraMeasured.h"
#include "state/VelmoraWorkingPoint.h"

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
  state.FNormOutput = std::move(quotient);
}

void TakeDifferenceQuotientIfChecked(TBlockState& state) {
  if (state.ICB) TakeDifferenceQuotient(state);
}

// A field's value, read where the loop first needs it: a field the loop never
// reaches keeps its stored value, as when it was read per sample.
class TReadOnce {
 public:
  explicit TReadOnce(orb::TRealEdit& field) : field_(field) {}
  long double Get() {
    if (!read_) {
      value_ = field_.GetValue();
      read_ = true;
    }
    return value_;
  }

 private:
  orb::TRealEdit& field_;
  long double value_ = 0;
  bool read_ = false;
};
}  // namespace

void Normalise(TBlockState& state) {
  state.FNormTime.Clear();
  state.FNormInput.Clear();
  state.FNormOutput.Clear();
  // The three lists grow together; the shortest bounds every read.
  const int32_t n =
      std::min({state.FRecTime.Count(), state.FRecInput.Count(), state.FRecOutput.Count()});
  const float* time = state.FRecTime.Data();
  TReadOnce start(state.tStartEdit), end(state.tEndEdit);
  const auto inWindow = [&](long double t) { return !(start.Get() > t || end.Get() < t); };
  // The first pass counts the samples in the window, so the lists are taken at
  // their final size.
  int32_t count = 0;
  for (int32_t i = 0; i < n; ++i) count += inWindow(time[i]);
  if (count == 0) {
    TakeDifferenceQuotientIfChecked(state);
    UpdateMeasurement(state);
    return;
  }
  const long double inOffset = state.InOffsetEdit.GetValue();
  const long double outOffset = state.OutOffsetEdit.GetValue();
  const float* input = state.FRecInput.Data();
  const float* output = state.FRecOutput.Data();
  float* normTime = state.FNormTime.Extend(count);
  float* normInput = state.FNormInput.Extend(count);
  float* normOutput = state.FNormOutput.Extend(count);
  for (int32_t i = 0, k = 0; k < count; ++i) {
    const long double t = time[i];
    if (!inWindow(t)) continue;
    normTime[k] = static_cast<float>(t - start.Get());
    normInput[k] = static_cast<float>(input[i] - inOffset);
    normOutput[k] = static_cast<float>(output[i] - outOffset);
    ++k;
  }
  TakeDifferenceQuotientIfChecked(state);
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
  NormaliseAndShow(state);
}

void NormaliseAndShow(TBlockState& state) {
  Normalise(state);
  for (std::string& caption : state.PageControl2Captions)
    if (!caption.empty()) caption[0] = state.ICB ? 'I' : 'P';
  state.Changed();
  state.Repaint(kPaintBox1 | kPaintBox2 | kPaintBox3);
}

void WorkingPointButtonClick(TBlockState& state) {
  if (state.FRecTime.Count() == 0) return;
  const TWorkingPoint point = FindWorkingPoint(state);
  SetExactValue(state.tStartEdit, point.T1);
  SetExactValue(state.tEndEdit, point.T2);
  SetExactValue(state.InOffsetEdit, point.InOffset);
  SetExactValue(state.OutOffsetEdit, point.OutOffset);
  state.HintText = point.Baseline ? "" : kNoBaselineHint;
  NormaliseAndShow(state);
}

void OutEditChange(TBlockState& state) {
  const long double in = state.InEdit.GetValue();
  if (in == 0) return;
  const long double ks = state.OutEdit.GetValue() / in;
  if (std::isfinite(ks)) state.KSEdit.SetValue(ks);
}

}  // namespace velmora
