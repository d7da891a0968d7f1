// Strejc method: a first-order lag with dead time through the points at 20 %
// and 80 % of the last sample, y(t) = K (1 - e^(-(t - Tt)/T1)) from t = Tt on.
#include <cfloat>
#include <cmath>

#include "identification/VelmoraFrame.h"
#include "identification/VelmoraIdent.h"
#include "identification/VelmoraMethodTools.h"
#include "identification/VelmoraMethods.h"

namespace velmora {

namespace {

// A marker position that a view and its read-out fields can hold.
float MarkerValue(long double value) {
  if (value > FLT_MAX) return FLT_MAX;
  if (value < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(value);
}

}  // namespace

int CalcStrejc(TBlockState& state) {
  const int32_t n = state.FNormTime.Count();
  if (n < 3 || state.AnalysedOutput().Count() < n) return kStrejcNotDetermined;
  const float* y = state.AnalysedOutput().Data();
  const float* t = state.FNormTime.Data();
  const long double yE = y[n - 1];
  const long double l20 = 0.2L * yE, l80 = 0.8L * yE;
  long double t20 = 0, t80 = 0, y20 = 0, y80 = 0;
  bool found20 = false, found80 = false;
  for (int32_t i = 1; i <= n - 2; ++i) {
    if (y[i - 1] <= l20 && l20 <= y[i + 1]) {
      t20 = t[i];
      y20 = y[i];
      found20 = true;
    }
    if (y[i - 1] <= l80 && l80 <= y[i + 1]) {
      t80 = t[i];
      y80 = y[i];
      found80 = true;
    }
  }

  // Without both points, or where a logarithm or a division has no value,
  // the fields show 0; the code says which it was.
  const long double ratio = yE - y80 != 0 ? (yE - y20) / (yE - y80) : 0;
  const long double log1 = ratio > 0 ? std::log(ratio) : 0;
  int fault = kResultOk;
  if (!found20 || !found80)
    fault = kStrejcPointMissing;
  else if (yE == 0 || 1 - y20 / yE <= 0)
    fault = kStrejcNoFinalValue;
  else if (log1 == 0)
    fault = kStrejcPointsCoincide;
  if (fault != kResultOk) {
    state.T1Edit.SetValue(0);
    state.TtEdit.SetValue(0);
    return fault;
  }
  state.T1Edit.SetValue((t80 - t20) / log1);
  state.TtEdit.SetValue(t20 + state.T1Edit.GetValue() * std::log(1 - y20 / yE));
  if (t20 > 0 && t80 > 0) return kResultOk;
  return kStrejcAtWindowStart;
}

// The markers show dead time and time constant, but only with the output shown.
void StrejcModel(TBlockState& state) {
  if (!state.ToolButton5Down) return;
  state.StatusText = "Fertig.";
  const long double tt = state.TtEdit.GetValue();
  const long double t1 = state.T1Edit.GetValue();
  const int32_t n = state.FNormTime.Count();
  // The markers sit on the response as the views draw it, not on its mirror image.
  const float sign = state.FMirrored ? -1 : 1;
  state.FMarker1Time = MarkerValue(tt);
  state.FMarker1Value = sign * state.AnalysedOutput()[0];
  state.FMarker2Time = MarkerValue(tt + t1);
  state.FMarker2Value = sign * state.AnalysedOutput()[n - 1];
  state.Changed();
  PT1TtModelCommand(state, state.TtEdit, state.T1Edit, state.FQSStrejcEdit,
                    state.MeanErrorStrejcEdit);
}

void Button11Click(TBlockState& state) {
  RunMethod(MethodOf(CalcStrejc), state);
}

}  // namespace velmora
