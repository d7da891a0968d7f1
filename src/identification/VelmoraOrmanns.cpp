// Ormanns method: a P-T2-Tt model from the dead time and the times at which
// the response passes 30 % and 70 % of its final value.
#include <cmath>

#include "identification/VelmoraFrame.h"
#include "identification/VelmoraIdent.h"
#include "identification/VelmoraMethodTools.h"
#include "identification/VelmoraMethods.h"

namespace velmora {

namespace {

constexpr long double kRiseThreshold = 1e-4L;
constexpr long double kMaxRatio = 0.45L;
constexpr long double kFiveSixths = 5.0L / 6.0L;
constexpr long double kFiveThirds = 5.0L / 3.0L;

// Dt (j - 1) for the first sample j at or above the rise threshold, at least 0.
long double OrmannsDeadTime(const TBlockState& state, long double dt, long double yEnd) {
  const int32_t n = state.FNormTime.Count();
  const float* y = state.AnalysedOutput().Data();
  int32_t j = 0;
  while (j < n - 1 && !(y[j] >= kRiseThreshold * yEnd)) ++j;
  const long double tt = dt * (j - 1);
  return tt < 0 ? 0 : tt;
}

}  // namespace

int CalcOrmanns(TBlockState& state) {
  const int check = CheckCommonPreconditions(state, state.Type1RB);
  if (check != kResultOk) return check;
  const int32_t n = state.FNormTime.Count();
  const float* y = state.AnalysedOutput().Data();
  const long double dt = StepWidth(state);
  TBusyCursor busy;

  const long double yEnd = FinalValue(y, n);
  const long double tt = OrmannsDeadTime(state, dt, yEnd);
  int32_t k = 1;
  const auto c30 = FindLevelCrossing(state, dt, 0.3L * yEnd, k);
  if (!c30) return kResultTooFewValues;
  const auto c70 = FindLevelCrossing(state, dt, 0.7L * yEnd, k);
  if (!c70) return kResultTooFewValues;
  const long double t30 = c30->Time - tt;
  const long double t70 = c70->Time - tt;
  // Both crossings at the dead time leave the ratio without a value.
  if (t70 == 0) return kOrmannsNumericalFault;

  const long double r = t30 / t70;
  if (r > kMaxRatio) return kOrmannsRatioTooLarge;
  state.T1OrmannEdit.SetValue(
      0.5L * (kFiveSixths * t70 + kFiveThirds * (t30 + t70) * std::sqrt(kMaxRatio - r)));
  // Below t30/t70 = 0.3027 the formulas give T2 < 0, a model with an unstable
  // pole that no recorded step response of a stable plant resembles. On a
  // measured log that is refused; otherwise the model is simulated as it
  // stands, and its simulation reports where the response grows past bounds.
  const long double t2 = kFiveSixths * t70 - state.T1OrmannEdit.GetValue();
  if (t2 < 0 && state.MeasuredMode) return kOrmannsNegativeLag;
  state.T2OrmannEdit.SetValue(t2);
  state.TtOrmannEdit.SetValue(tt);
  return kResultOk;
}

void OrmannsModel(TBlockState& state) {
  const long double t1 = state.T1OrmannEdit.GetValue();
  const long double t2 = state.T2OrmannEdit.GetValue();
  const orb::TTransferModel model =
      LagModel(PlantGain(state), {1, t1 + t2, t1 * t2}, state.TtOrmannEdit.GetValue());
  SimulatedModelCommand(state, model, state.FQSOrmannEdit, state.MeanErrorOrmannEdit);
}

void OrmannsButtonClick(TBlockState& state) {
  RunMethod(MethodOf(CalcOrmanns), state);
}

}  // namespace velmora
