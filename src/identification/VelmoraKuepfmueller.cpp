// Küpfmüller and Strejc: two ways to fit a first-order lag with dead time,
// y(t) = K (1 - e^(-(t - Tt)/T1)) from t = Tt on, 0 before.
#include <cfloat>
#include <cmath>

#include "identification/VelmoraFrame.h"
#include "identification/VelmoraIdent.h"
#include "identification/VelmoraMethodTools.h"

namespace velmora {

namespace {

constexpr const char* kStrejcFailureText = "Parameter konnten nicht ermittelt werden.";

void BuildPT1TtCurve(TBlockState& state, orb::TRealEdit& ttEdit, orb::TRealEdit& t1Edit,
                     orb::TRealEdit& fqsEdit, orb::TRealEdit& meanErrorEdit) {
  const long double k = PlantGain(state);
  const long double tt = ttEdit.GetValue();
  const long double t1 = t1Edit.GetValue();
  if (BuildModelCurve(state, TPT1TtModel{k, tt, t1}))
    FinishModelCommand(state, fqsEdit, meanErrorEdit);
}

// A marker position that a view and its read-out fields can hold.
float MarkerValue(long double value) {
  if (value > FLT_MAX) return FLT_MAX;
  if (value < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(value);
}

}  // namespace

int CalcKuepfmueller(TBlockState& state) {
  const int check = CheckCommonPreconditions(state, !state.Type3RB);
  if (check != kResultOk) return check;
  const int32_t n = state.FNormTime.Count();
  const float* y = state.FNormOutput.Data();
  const long double dt = static_cast<long double>(state.FNormTime[1]) - state.FNormTime[0];
  TBusyCursor busy;

  long double sMax = 0;
  int32_t c = 0;
  if (!SteepestSlope(y, n, dt, sMax, c)) return -4;
  if (sMax == 0) sMax = 1e-10L;
  const long double tStar = c * dt;
  const long double yStar = y[c];

  long double tu = 0;
  if (state.Type1RB) {
    const long double yInf = (static_cast<long double>(y[n - 1]) + y[n - 2] + y[n - 3]) / 3;
    tu = tStar - std::fabs(yStar / sMax);
    if (tu < 0) tu = 1e-10L;
    state.TgEdit.SetValue(std::fabs(yInf / sMax));
  } else {
    const long double sEnd = (static_cast<long double>(y[n - 1]) - y[n - 2]) / dt;
    if (sEnd == 0) return -4;
    tu = tStar - std::fabs(yStar / sEnd);
  }
  state.TuEdit.SetValue(tu);
  state.TgEdit.Enabled = state.Type1RB;
  return kResultOk;
}

void Button10Click(TBlockState& state) {
  if (ReportResult(CalcKuepfmueller(state), {.Code4 = kNumericalFailureText})) return;
  BuildPT1TtCurve(state, state.TuEdit, state.TgEdit, state.FQSKuepfEdit, state.MeanErrorKuepfEdit);
}

bool CalcStrejc(TBlockState& state) {
  const int32_t n = state.FNormTime.Count();
  if (n < 3 || state.FNormOutput.Count() < n) return false;
  const float* y = state.FNormOutput.Data();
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
  // the fields show 0.
  const long double ratio = yE - y80 != 0 ? (yE - y20) / (yE - y80) : 0;
  const long double log1 = ratio > 0 ? std::log(ratio) : 0;
  if (!found20 || !found80 || log1 == 0 || yE == 0 || 1 - y20 / yE <= 0) {
    state.T1Edit.SetValue(0);
    state.TtEdit.SetValue(0);
    return false;
  }
  state.T1Edit.SetValue((t80 - t20) / log1);
  state.TtEdit.SetValue(t20 + state.T1Edit.GetValue() * std::log(1 - y20 / yE));
  return t20 > 0 && t80 > 0;
}

void Button11Click(TBlockState& state) {
  if (!CalcStrejc(state)) {
    ShowInformation(kStrejcFailureText);
    return;
  }
  if (!state.ToolButton5Down) return;
  state.StatusText = "Fertig.";
  const long double tt = state.TtEdit.GetValue();
  const long double t1 = state.T1Edit.GetValue();
  const int32_t n = state.FNormTime.Count();
  state.FMarker1Time = MarkerValue(tt);
  state.FMarker1Value = state.FNormOutput[0];
  state.FMarker2Time = MarkerValue(tt + t1);
  state.FMarker2Value = state.FNormOutput[n - 1];
  state.Changed();
  BuildPT1TtCurve(state, state.TtEdit, state.T1Edit, state.FQSStrejcEdit,
                  state.MeanErrorStrejcEdit);
}

}  // namespace velmora
