// Plant analysis: classifies the normalised step response (with or without
// self-regulation, aperiodic or oscillating) and determines the plant gain.
#include <cmath>
#include <vector>

#include "components/OrbMessages.h"
#include "identification/VelmoraFrame.h"
#include "identification/VelmoraIdent.h"
#include "identification/VelmoraMethodTools.h"
#include "identification/VelmoraMethods.h"
#include "identification/VelmoraModelSmooth.h"
#include "identification/VelmoraNoiseHints.h"
#include "measurement/VelmoraSettling.h"
#include "state/VelmoraRun.h"

namespace velmora {

namespace {

// The messages of the analysis's result codes.
constexpr TRefusal kAnalysisRefusals[] = {
    {kTypeTooFewValues,
     "Streckentyp konnte nicht ermittelt werden: Nicht genügend Werte für Streckenanalyse "
     "vorhanden."},
    {kTypeNegativeGain,
     "Streckentyp konnte nicht ermittelt werden: Strecke besitzt vermutlich negative "
     "Verstärkung."},
    {kTypeNotFound,
     "Unbekannter Streckentyp. Wiederholen Sie die Simulation mit kleinerer Schrittweite und/oder "
     "größerer Simulationsdauer oder wählen Sie den Streckentyp manuell."},
    {kTypeNumericalFailure, "Streckentyp konnte nicht ermittelt werden: Numerischer Fehler."},
};
constexpr const char* kIntegralGainText =
    "Integralverstärkung KIS konnte nicht ermittelt werden: Der Eingangssprung oder die letzte "
    "Schrittweite ist 0. KIS wurde auf 0 gesetzt.";

// The plant type (1 settled, 2 ramp) or a negative code. The relative last
// change of a settled response divides by the last sample, which may be 0.
int DecideType(const float* y, int32_t n) {
  const long double last = y[n - 1], prev = y[n - 2], prev2 = y[n - 3];
  const int32_t m = n / 2;
  const long double dEnd = std::fabs(last - prev);
  const long double dMid = std::fabs(static_cast<long double>(y[m]) - y[m - 1]);
  if (dEnd <= dMid) {
    if (last == 0) return kTypeNumericalFailure;
    if (std::fabs((last - prev) / last) <= 0.001L) return 1;
  }
  const long double q = (dEnd - std::fabs(prev - prev2)) / MaxReal(dEnd, kMinSlope);
  return q < 0.01L ? 2 : kTypeNotFound;
}

// In measured mode a response that bends towards a final value is
// self-regulating even where the record ends before it settles; a settled one
// is so whatever its last samples' noise says.
int MeasuredType(TBlockState& state, const float* y, int32_t n, int decided) {
  const TSettling settling = AssessSettling(y, n, state.FNoise.Sigma);
  const bool bending = !settling.Settled && std::fabs(settling.SlopeRatio) < kNotSettledSlopeRatio;
  if (bending) AddHint(state, kNotSettledHint);
  return settling.Settled || bending ? 1 : decided;
}

// Two upward crossings of the last sample's value and two local maxima mark an
// oscillating response; anything less leaves the oscillation buttons alone.
// In measured mode a smoothed copy's swings are judged against the noise: an
// overshoot beyond it marks an oscillating response, the wiggles of the noise
// that the smoothing left do not.
void TestOscillation(TBlockState& state, const float* y, int32_t n) {
  if (state.MeasuredMode && state.SmoothCB && &state.AnalysedOutput() == &state.FSmoothOutput) {
    const float sign = state.FMirrored ? -1 : 1;
    std::vector<float> raw(state.FNormOutput.Data(), state.FNormOutput.Data() + n);
    for (float& v : raw) v *= sign;
    state.CheckOscillation(OvershootsBeyondNoise(raw.data(), y, n, state.FNoise.Sigma) ? 5 : 4);
    return;
  }
  TOscillation oscillation;
  if (ScanOscillation(y, state.FNormTime.Data(), n, oscillation)) state.CheckOscillation(5);
}

// The final value rounded to single precision.
float FinalSample(const orb::TSingleList& list, int32_t n) {
  return static_cast<float>(FinalValue(list.Data(), n));
}

}  // namespace

int AnalyzePlantType(TBlockState& state) {
  const int32_t n = state.FNormTime.Count();
  if (n < 10 || state.AnalysedOutput().Count() < n || state.FNormInput.Count() < n) {
    state.CheckPlantType(3);
    return kTypeTooFewValues;
  }
  const float* y = state.AnalysedOutput().Data();
  if (y[n - 1] < 0) {
    state.CheckPlantType(3);
    return kTypeNegativeGain;
  }
  int decided = DecideType(y, n);
  if (state.MeasuredMode) decided = MeasuredType(state, y, n, decided);
  if (decided < 0) {
    state.CheckPlantType(3);
    return decided;
  }
  state.CheckPlantType(decided);
  if (n > 10) TestOscillation(state, y, n);
  return kTypeFound;
}

void AnalyzePlantGain(TBlockState& state) {
  const int32_t n = state.FNormTime.Count();
  const float uInf = FinalSample(state.FNormInput, n);
  // A mirrored response gives the gains of the mirror image; the plant's are negative.
  const float sign = state.FMirrored ? -1 : 1;
  if (state.Type1RB) {
    const float yInf = sign * FinalSample(state.AnalysedOutput(), n);
    state.KSEdit.SetValue(uInf != 0 ? static_cast<long double>(yInf) / uInf : 99999);
    state.InEdit.SetValue(uInf);
    state.OutEdit.SetValue(yInf);
  } else {
    const float* y = state.AnalysedOutput().Data();
    const float* t = state.FNormTime.Data();
    const long double dt = static_cast<long double>(t[n - 1]) - t[n - 2];
    if (dt != 0 && uInf != 0) {
      state.KISEdit.SetValue(sign * (static_cast<long double>(y[n - 1]) - y[n - 2]) / dt / uInf);
    } else {
      state.KISEdit.SetValue(0);
      ShowInformation(kIntegralGainText);
    }
    state.InEdit.SetValue(uInf);
    state.OutEdit.SetText("***");
  }
  state.InEdit.Enabled = state.OutEdit.Enabled = state.KSEdit.Enabled = state.Type1RB;
  state.KISEdit.Enabled = state.Type2RB;
  orb::MessageSink().SetBusyCursor(false);
}

void AnalyzeButtonClick(TBlockState& state) {
  state.HintText.clear();
  ClearAnalysis(state);
  RemoveHint(state, kNotSettledHint);
  RemoveHint(state, kMirroredHint);
  if (state.FMirrored) AddHint(state, kMirroredHint);
  SmoothByModel(state);
  const int result = AnalyzePlantType(state);
  if (result == kTypeFound) AnalyzePlantGain(state);
  ReportRefusal(kAnalysisRefusals, result);
  NoteAnalysisNoise(state, result);
  for (TButtonState* button : state.MethodButtons()) button->Enabled = true;
  state.Changed();
}

}  // namespace velmora
