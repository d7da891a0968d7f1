#include "identification/VelmoraFrame.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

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
  if (n < 10 || state.FNormOutput.Count() < n) return kResultTooFewValues;
  if (state.FNormOutput.GetValue(n - 1) < 0) return kResultNegativeGain;
  return kResultOk;
}

long double PlantGain(TBlockState& state) {
  return state.InEdit.GetValue() * state.KSEdit.GetValue();
}

namespace {
// Below this many samples a model curve is not worth sharing out.
constexpr int32_t kParallelFrom = 1 << 16;

// Evaluates the model at every time. A model is a pure function of the time, so
// long curves are shared out between threads; every sample is computed exactly
// as it would be alone.
void EvaluateModel(const float* times, float* values, int32_t n,
                   const std::function<long double(long double)>& model) {
  const auto range = [&](int32_t begin, int32_t end) {
    for (int32_t i = begin; i < end; ++i) values[i] = static_cast<float>(model(times[i]));
  };
  const int32_t threads =
      n < kParallelFrom
          ? 1
          : static_cast<int32_t>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
  if (threads == 1) return range(0, n);
  std::vector<std::thread> workers;
  const int32_t chunk = (n + threads - 1) / threads;
  for (int32_t begin = chunk; begin < n; begin += chunk)
    workers.emplace_back(range, begin, std::min(n, begin + chunk));
  range(0, std::min(n, chunk));
  for (std::thread& worker : workers) worker.join();
}
}  // namespace

bool BuildModelCurve(TBlockState& state, const std::function<long double(long double)>& model,
                     const std::string& notFiniteText) {
  state.FModelTime.Clear();
  state.FModelOutput.Clear();
  const int32_t n = state.FNormTime.Count();
  float* values = state.FModelOutput.Extend(n);
  EvaluateModel(state.FNormTime.Data(), values, n, model);
  if (!std::all_of(values, values + n, [](float y) { return std::isfinite(y); })) {
    state.FModelOutput.Clear();
    ShowInformation(notFiniteText.empty() ? kModelNotFiniteText : notFiniteText);
    return false;
  }
  state.FModelTime.Assign(state.FNormTime);
  return true;
}

long double CalcFQS(const TBlockState& state) {
  long double sum = 0;
  const int32_t n = CommonCount(state);
  for (int32_t i = 0; i < n; ++i) {
    const long double e = static_cast<long double>(state.FNormOutput[i]) -
                          static_cast<long double>(state.FModelOutput[i]);
    sum += e * e;
  }
  return sum;
}

long double CalcMeanError(const TBlockState& state) {
  long double sum = 0;
  const int32_t n = CommonCount(state);
  for (int32_t i = 0; i < n; ++i)
    sum += std::fabs(static_cast<long double>(state.FNormOutput[i]) -
                     static_cast<long double>(state.FModelOutput[i]));
  return n > 0 ? sum / n : 0;
}

void FinishModelCommand(TBlockState& state, orb::TRealEdit& fqsEdit,
                        orb::TRealEdit& meanErrorEdit) {
  const long double fqs = CalcFQS(state), meanError = CalcMeanError(state);
  // A recording with samples that are not finite has no fit measure; the fields
  // would keep their old values without a word.
  if (!std::isfinite(fqs) || !std::isfinite(meanError)) ShowInformation(kFitNotFiniteText);
  fqsEdit.SetValue(fqs);
  meanErrorEdit.SetValue(meanError);
  state.Repaint(kPaintBox2 | kPaintBox3 | kPaintBox4);
}

}  // namespace velmora
