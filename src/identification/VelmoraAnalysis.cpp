// Plant analysis: classifies the normalised step response (with or without
// self-regulation, aperiodic or oscillating) and determines the plant gain.
#include <cmath>

#include "components/OrbMessages.h"
#include "identification/VelmoraFrame.h"
#include "identification/VelmoraIdent.h"
#include "identification/VelmoraNoiseHints.h"

namespace velmora {

namespace {

constexpr const char* kTooFewValuesText =
    "Streckentyp konnte nicht ermittelt werden: Nicht genügend Werte für Streckenanalyse "
    "vorhanden.";
constexpr const char* kNegativeGainText =
    "Streckentyp konnte nicht ermittelt werden: Strecke besitzt vermutlich negative Verstärkung.";
constexpr const char* kTypeNotFoundText =
    "Unbekannter Streckentyp. Wiederholen Sie die Simulation mit kleinerer Schrittweite und/oder "
    "größerer Simulationsdauer oder wählen Sie den Streckentyp manuell.";
constexpr const char* kNumericalFailureTypeText =
    "Streckentyp konnte nicht ermittelt werden: Numerischer Fehler.";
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
  const long double q = (dEnd - std::fabs(prev - prev2)) / MaxReal(dEnd, 1e-10L);
  return q < 0.01L ? 2 : kTypeNotFound;
}

// Two upward crossings of the last sample's value and two local maxima mark an
// oscillating response; anything less leaves the oscillation buttons alone.
void TestOscillation(TBlockState& state, const float* y, int32_t n) {
  const long double yE = y[n - 1];
  int crossings = 0, maxima = 0;
  for (int32_t i = 2; i < n; ++i) {
    if (y[i - 1] <= yE && yE < y[i]) ++crossings;
    if (y[i - 2] < y[i - 1] && y[i - 1] >= y[i]) ++maxima;
    if (crossings >= 2 && maxima >= 2) {
      state.CheckOscillation(5);
      return;
    }
  }
}

// The mean of the last three samples, rounded to single precision.
float FinalValue(const orb::TSingleList& list, int32_t n) {
  const long double sum = static_cast<long double>(list[n - 1]) + list[n - 2] + list[n - 3];
  return static_cast<float>(sum / 3);
}

}  // namespace

int AnalyzePlantType(TBlockState& state) {
  const int32_t n = state.FNormTime.Count();
  if (n < 10 || state.FNormOutput.Count() < n || state.FNormInput.Count() < n) {
    state.CheckPlantType(3);
    return kTypeTooFewValues;
  }
  const float* y = state.FNormOutput.Data();
  if (y[n - 1] < 0) {
    state.CheckPlantType(3);
    return kTypeNegativeGain;
  }
  const int decided = DecideType(y, n);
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
  const float uInf = FinalValue(state.FNormInput, n);
  if (state.Type1RB) {
    const float yInf = FinalValue(state.FNormOutput, n);
    state.KSEdit.SetValue(uInf != 0 ? static_cast<long double>(yInf) / uInf : 99999);
    state.InEdit.SetValue(uInf);
    state.OutEdit.SetValue(yInf);
  } else {
    const float* y = state.FNormOutput.Data();
    const float* t = state.FNormTime.Data();
    const long double dt = static_cast<long double>(t[n - 1]) - t[n - 2];
    if (dt != 0 && uInf != 0) {
      state.KISEdit.SetValue((static_cast<long double>(y[n - 1]) - y[n - 2]) / dt / uInf);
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
  const int result = AnalyzePlantType(state);
  switch (result) {
    case kTypeFound:
      AnalyzePlantGain(state);
      break;
    case kTypeTooFewValues:
      ShowInformation(kTooFewValuesText);
      break;
    case kTypeNegativeGain:
      ShowAnalysisFailure(state, kNegativeGainText);
      break;
    case kTypeNotFound:
      ShowAnalysisFailure(state, kTypeNotFoundText);
      break;
    default:
      ShowAnalysisFailure(state, kNumericalFailureTypeText);
      break;
  }
  for (TButtonState* button : state.MethodButtons()) button->Enabled = true;
  state.Changed();
}

}  // namespace velmora
