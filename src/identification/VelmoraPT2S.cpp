// P-T2S approximation: an underdamped second-order lag fitted to the first two
// overshoots of the response above its last sample and the period between the
// first two upward crossings of that value.
#include <cmath>

#include "components/OrbUtils.h"
#include "identification/VelmoraFrame.h"
#include "identification/VelmoraIdent.h"

namespace velmora {

namespace {

constexpr long double kTwoPi = 6.283185307179586476925286766559L;
constexpr long double kFourPiSquared = 39.478417604357434475337963999505L;

struct TOscillation {
  long double Tc1 = 0, Tc2 = 0, Mp1 = 0, Mp2 = 0;
};

// The first two upward crossings of yE and the first two local maxima; a later
// crossing or maximum replaces the second until all four are there.
bool ScanOscillation(const TBlockState& state, TOscillation& o) {
  const int32_t n = state.FNormTime.Count();
  const float* y = state.FNormOutput.Data();
  const float* t = state.FNormTime.Data();
  const long double yE = y[n - 1];
  bool crossing1 = false, crossing2 = false, maximum1 = false, maximum2 = false;
  for (int32_t i = 2; i <= n - 1; ++i) {
    if (y[i - 1] <= yE && yE < y[i]) {
      const long double tc = (static_cast<long double>(t[i - 1]) + t[i]) / 2;
      if (!crossing1) {
        o.Tc1 = tc;
        crossing1 = true;
      } else {
        o.Tc2 = tc;
        crossing2 = true;
      }
    }
    if (y[i - 2] < y[i - 1] && y[i - 1] >= y[i]) {
      const long double height = y[i - 1] - yE;
      if (!maximum1) {
        o.Mp1 = height;
        maximum1 = true;
      } else {
        o.Mp2 = height;
        maximum2 = true;
      }
    }
    if (crossing1 && crossing2 && maximum1 && maximum2) return true;
  }
  return false;
}

}  // namespace

int CalcPT2S(TBlockState& state) {
  const int check = CheckCommonPreconditions(state, !state.Type3RB);
  if (check != kResultOk) return check;
  TOscillation o;
  if (!ScanOscillation(state, o)) return -4;

  const long double tau = o.Tc2 - o.Tc1;
  if (!std::isfinite(tau)) return -4;  // times beyond the single range
  state.TauEdit.SetText(orb::StrFormat("%6.2f", tau));
  // A logarithm of a ratio not above 0 and a division by 0 have no value.
  if (o.Mp2 == 0 || !(o.Mp1 / o.Mp2 > 0) || tau == 0) return -4;
  const long double lambda = std::log(o.Mp1 / o.Mp2);
  const long double d = lambda / std::sqrt(lambda * lambda + kFourPiSquared);
  const long double w0 = (kTwoPi / tau) / std::sqrt(1 - d * d);
  if (!std::isfinite(d) || !std::isfinite(w0)) return -4;

  state.MP1Edit.SetValue(o.Mp1);
  state.MP2Edit.SetValue(o.Mp2);
  state.DEdit.SetValue(d);
  state.w0Edit.SetValue(w0);
  return kResultOk;
}

void PT2SButtonClick(TBlockState& state) {
  if (ReportResult(CalcPT2S(state), {.Code4 = kNumericalFailureText})) return;
  const long double gain = PlantGain(state);
  const long double d = state.DEdit.GetValue();
  const long double w0 = state.w0Edit.GetValue();
  if (BuildModelCurve(state, TPT2SModel{gain, d, w0}))
    FinishModelCommand(state, state.FQSPT2SEdit, state.MeanErrorPT2SEdit);
}

}  // namespace velmora
