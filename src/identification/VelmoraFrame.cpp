#include "identification/VelmoraFrame.h"

#include <algorithm>
#include <cmath>

#include "components/OrbMessages.h"

namespace velmora {

namespace {
constexpr const char* kFitNotFiniteText =
    "Die Güte des Modells lässt sich nicht berechnen: Die normierten Signale enthalten ungültige "
    "Werte.";
constexpr const char* kModelNotFiniteText =
    "Das Modell lässt sich mit diesen Parametern nicht berechnen. Prüfen Sie die Parameter.";

// The number of samples both curves have, so a short model curve is never read past its end.
int32_t CommonCount(const TBlockState& state) {
  return std::min(state.FNormTime.Count(),
                  std::min(state.FNormOutput.Count(), state.FModelOutput.Count()));
}
}  // namespace

TBusyCursor::TBusyCursor() {
  orb::MessageSink().SetBusyCursor(true);
}
TBusyCursor::~TBusyCursor() {
  orb::MessageSink().SetBusyCursor(false);
}

void ShowInformation(const std::string& text) {
  orb::MessageSink().ShowMessageBox(text, "Information", orb::kMbIconInformation);
}

int CheckCommonPreconditions(const TBlockState& state, bool typeSuitable) {
  if (!typeSuitable) return kResultUnsuitableType;
  const int32_t n = state.FNormTime.Count();
  if (n < 10 || state.AnalysedOutput().Count() < n) return kResultTooFewValues;
  if (state.AnalysedOutput().GetValue(n - 1) < 0) return kResultNegativeGain;
  return kResultOk;
}

long double PlantGain(TBlockState& state) {
  return state.InEdit.GetValue() * state.KSEdit.GetValue();
}

bool BuildModelCurve(TBlockState& state, const TClosedModel& model,
                     const std::string& notFiniteText) {
  state.FModelTime.Clear();
  state.FModelOutput.Clear();
  const int32_t n = state.FNormTime.Count();
  float* values = state.FModelOutput.Extend(n);
  // On the calling thread: the block runs inside its host and starts no threads.
  EvaluateModelCurve(model, state.FNormTime.Data(), values, n);
  if (!std::all_of(values, values + n, [](float y) { return std::isfinite(y); })) {
    state.FModelOutput.Clear();
    ShowInformation(notFiniteText.empty() ? kModelNotFiniteText : notFiniteText);
    return false;
  }
  state.FModelTime.Assign(state.FNormTime);
  return true;
}

// Not inlined: in its caller GCC spills one of the sums through a slow 80-bit
// store per sample.
[[gnu::noinline]] TFit CalcFit(const TBlockState& state) {
  const int32_t n = CommonCount(state);
  const float* measured = state.FNormOutput.Data();
  const float* model = state.FModelOutput.Data();
  // One pass with the two sums side by side: each is still the same sequence
  // of extended additions, and the two chains overlap.
  long double squares = 0, magnitudes = 0;
  for (int32_t i = 0; i < n; ++i) {
    const long double e = static_cast<long double>(measured[i]) - model[i];
    squares += e * e;
    magnitudes += std::fabs(e);
  }
  return {squares, n > 0 ? magnitudes / n : 0};
}

void FinishModelCommand(TBlockState& state, orb::TRealEdit& fqsEdit,
                        orb::TRealEdit& meanErrorEdit) {
  const auto [fqs, meanError] = CalcFit(state);
  // A recording with samples that are not finite has no fit measure; the fields
  // would keep their old values without a word.
  if (!std::isfinite(fqs) || !std::isfinite(meanError)) ShowInformation(kFitNotFiniteText);
  fqsEdit.SetValue(fqs);
  meanErrorEdit.SetValue(meanError);
  state.Repaint(kPaintBox2 | kPaintBox3 | kPaintBox4);
}

}  // namespace velmora
