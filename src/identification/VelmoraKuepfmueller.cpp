// Küpfmüller method: a first-order lag with dead time from the tangent at the
// steepest rise, y(t) = K (1 - e^(-(t - Tt)/T1)) from t = Tt on, 0 before.
#include <cmath>

#include "identification/VelmoraFrame.h"
#include "identification/VelmoraIdent.h"
#include "identification/VelmoraMethodTools.h"
#include "identification/VelmoraMethods.h"

namespace velmora {

namespace {
constexpr int32_t kIntegratingPlantText = 1603;
constexpr const char* kIntegratingPlantBuiltIn =
    "Das Modell lässt sich für eine Strecke ohne Ausgleich nicht berechnen. Setzen Sie unter "
    "„Analyse“ das Häkchen „I-Anteil herausziehen“ und ermitteln Sie den Streckentyp erneut.";
}  // namespace

int CalcKuepfmueller(TBlockState& state) {
  const int check = CheckCommonPreconditions(state, !state.Type3RB);
  if (check != kResultOk) return check;
  const int32_t n = state.FNormTime.Count();
  const float* y = state.AnalysedOutput().Data();
  const long double dt = StepWidth(state);
  TBusyCursor busy;

  // The smoother joins the rise to the level before it at its onset, and a
  // kink there is no slope of the plant: on a smoothed copy the tangent is
  // sought on the rise alone.
  const int32_t from = JointFreeStart(state);
  long double sMax = 0;
  int32_t c = 0;
  if (!SteepestSlope(y + from, n - from, dt, sMax, c)) return kKuepfmuellerNumericalFault;
  c += from;
  if (sMax == 0) sMax = kMinSlope;
  const long double tStar = c * dt;
  const long double yStar = y[c];

  long double tu = 0;
  if (state.Type1RB) {
    tu = tStar - std::fabs(yStar / sMax);
    if (tu < 0) tu = kMinSlope;
    state.TgEdit.SetValue(std::fabs(FinalValue(y, n) / sMax));
  } else {
    const long double sEnd = (static_cast<long double>(y[n - 1]) - y[n - 2]) / dt;
    if (sEnd == 0) return kKuepfmuellerNumericalFault;
    tu = tStar - std::fabs(yStar / sEnd);
  }
  state.TuEdit.SetValue(tu);
  state.TgEdit.Enabled = state.Type1RB;
  return kResultOk;
}

void KuepfmuellerModel(TBlockState& state) {
  // Without self-regulation the method determines no Tg, so the model has no
  // time constant until the integral part is pulled out of the response.
  const bool integrating = state.Type2RB && !state.ICB;
  PT1TtModelCommand(
      state, state.TuEdit, state.TgEdit, state.FQSKuepfEdit, state.MeanErrorKuepfEdit,
      integrating ? LibraryText(kIntegratingPlantText, kIntegratingPlantBuiltIn) : "");
}

void Button10Click(TBlockState& state) {
  RunMethod(MethodOf(CalcKuepfmueller), state);
}

}  // namespace velmora
