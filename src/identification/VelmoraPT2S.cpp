// P-T2S approximation: an underdamped second-order lag fitted to the first two
// overshoots of the response above its last sample and the period between the
// first two upward crossings of that value.
#include <cmath>

#include "components/OrbUtils.h"
#include "identification/VelmoraFrame.h"
#include "identification/VelmoraIdent.h"
#include "identification/VelmoraMethodTools.h"
#include "identification/VelmoraMethods.h"

namespace velmora {

namespace {

constexpr long double kTwoPi = 6.283185307179586476925286766559L;
constexpr long double kFourPiSquared = 39.478417604357434475337963999505L;

}  // namespace

int CalcPT2S(TBlockState& state) {
  const int check = CheckCommonPreconditions(state, !state.Type3RB);
  if (check != kResultOk) return check;
  TOscillation o;
  if (!ScanOscillation(state.FNormOutput.Data(), state.FNormTime.Data(), state.FNormTime.Count(),
                       o))
    return kPT2SNoOvershoot;

  const long double tau = o.Tc2 - o.Tc1;
  if (!std::isfinite(tau)) return kPT2SNumericalFault;  // times beyond the single range
  state.TauEdit.SetText(orb::StrFormat("%6.2f", tau));
  // A logarithm of a ratio not above 0 and a division by 0 have no value.
  if (o.Mp2 == 0 || !(o.Mp1 / o.Mp2 > 0) || tau == 0) return kPT2SNumericalFault;
  const long double lambda = std::log(o.Mp1 / o.Mp2);
  const long double d = lambda / std::sqrt(lambda * lambda + kFourPiSquared);
  const long double w0 = (kTwoPi / tau) / std::sqrt(1 - d * d);
  if (!std::isfinite(d) || !std::isfinite(w0)) return kPT2SNumericalFault;

  state.MP1Edit.SetValue(o.Mp1);
  state.MP2Edit.SetValue(o.Mp2);
  state.DEdit.SetValue(d);
  state.w0Edit.SetValue(w0);
  return kResultOk;
}

void PT2SModel(TBlockState& state) {
  const long double gain = PlantGain(state);
  const long double d = state.DEdit.GetValue();
  const long double w0 = state.w0Edit.GetValue();
  if (BuildModelCurve(state, TPT2SModel{gain, d, w0}))
    FinishModelCommand(state, state.FQSPT2SEdit, state.MeanErrorPT2SEdit);
}

void PT2SButtonClick(TBlockState& state) {
  RunMethod(MethodOf(CalcPT2S), state);
}

}  // namespace velmora
