#include "identification/VelmoraModelSmooth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <vector>

#include "measurement/VelmoraNoise.h"
#include "refine/RefineFit.h"

namespace velmora {

namespace {

// The orders of the equal-lag structure that are tried.
constexpr int32_t kMaxEqualLags = 6;
// A residual is noise while its sum of squares stays below N sigma^2 by no more
// than this many deviations of its ratio to that: sqrt(2 / N) for white noise,
// and the noise estimate's own, sqrt(kEstimateSpread / n) from n samples.
constexpr double kNoiseDeviations = 4;
// The median of n second differences gives sigma^2 with a relative deviation of
// about 2.8 / sqrt(n) (measured on white noise, n from 100 to 20000).
constexpr double kEstimateSpread = 8;
// Criteria closer than this to the lowest cannot tell their models apart
// (a difference below 2 of the Bayesian criterion is worth no more than a mention).
constexpr long double kCriterionTie = 2;
// An overshoot stands out of the noise beyond this many deviations.
constexpr double kOvershootSigmas = 4;
// The most samples the structures are fitted on.
constexpr int32_t kMaxFitSamples = 20000;
// A residual this small against the final level is below what any method
// reads off the curve; on a record without noise the noise estimate is the
// rounding of its samples, which no fit reaches to the last bit.
constexpr double kResolution = 1e-5;

// A structure fitted to the record; a dead time held at 0 is one parameter
// fewer, for a response that starts with its step.
struct TCandidate {
  TStepModel Seed;
  bool DeadTimeHeld = false;
};

// Starting models for the structures, from the final level and the mean delay
// (the area between the final level and the response, over the level): each
// structure gets its dead time and lags as parts of that delay; the solver's
// own start grid moves them further. Each is also fitted with no dead time.
std::vector<TCandidate> Candidates(double gain, double delay, bool overshoot) {
  std::vector<TCandidate> candidates;
  auto add = [&](TStructureKind kind, std::array<double, kMaxModelParams> params,
                 int32_t order = 1) {
    TStepModel model;
    model.Kind = kind;
    model.Order = order;
    model.Params = params;
    candidates.push_back({model, false});
    model.DeadTime() = 0;
    candidates.push_back({model, true});
  };
  add(TStructureKind::kPT1Tt, {gain, 0.7 * delay, 0.3 * delay, 0});
  add(TStructureKind::kPT2Tt, {gain, 0.5 * delay, 0.2 * delay, 0.3 * delay});
  add(TStructureKind::kPT3Tt, {gain, 0.4 * delay, 0.15 * delay, 0.3 * delay});
  for (int32_t order = 2; order <= kMaxEqualLags; ++order)
    add(TStructureKind::kPTnTt, {gain, 0.8 * delay / order, 0.2 * delay, 0}, order);
  if (overshoot) add(TStructureKind::kPT2STt, {gain, 0.3, 0.6 / delay, 0});
  return candidates;
}

struct TFitted {
  TRefineResult Result;
  bool DeadTimeHeld = false;
};

long double Criterion(const TFitted& f, long double variance, size_t n) {
  int32_t k = f.Result.Model.ParamCount();
  if (f.Result.Model.Kind == TStructureKind::kPTnTt) ++k;  // the order was chosen too
  if (f.DeadTimeHeld) --k;
  return f.Result.Fit.FQS / variance + k * std::log(static_cast<long double>(n));
}

// The number of first-order lags, an oscillating pair counted as two.
int32_t LagOrder(const TStepModel& model) {
  switch (model.Kind) {
    case TStructureKind::kPT2Tt:
    case TStructureKind::kPT2STt:
      return 2;
    case TStructureKind::kPT3Tt:
      return 3;
    case TStructureKind::kPTnTt:
      return model.Order;
    case TStructureKind::kPT1Tt:
    case TStructureKind::kIT1Tt:
      break;
  }
  return 1;
}

// Of the fits whose criterion ties with the lowest, the one of the fewest lags:
// a P-T2-Tt and a P-T3-Tt often fit a record equally well with dead times far
// apart, and the one of the fewest lags is the simplest that explains it.
const TFitted* Choose(const std::vector<TFitted>& fits, long double variance, size_t n) {
  std::vector<long double> criteria(fits.size());
  std::transform(fits.begin(), fits.end(), criteria.begin(),
                 [&](const TFitted& f) { return Criterion(f, variance, n); });
  const size_t lowest =
      static_cast<size_t>(std::min_element(criteria.begin(), criteria.end()) - criteria.begin());
  size_t chosen = lowest;
  for (size_t i = 0; i < fits.size(); ++i)
    if (criteria[i] <= criteria[lowest] + kCriterionTie &&
        LagOrder(fits[i].Result.Model) < LagOrder(fits[chosen].Result.Model))
      chosen = i;
  return &fits[chosen];
}

}  // namespace

bool SmoothByModel(TBlockState& state) {
  if (!state.SmoothCB || state.SmoothWidth != kAutoWidth || state.ICB) return false;
  const int32_t n = std::min(state.FNormTime.Count(), state.FNormOutput.Count());
  const long double sigma = state.FNoise.Sigma;
  if (n < 20 || !(sigma > 0)) return false;
  const float sign = state.FMirrored ? -1 : 1;
  std::vector<float> y(state.FNormOutput.Data(), state.FNormOutput.Data() + n);
  for (float& v : y) v *= sign;
  if (!std::all_of(y.begin(), y.end(), [](float v) { return std::isfinite(v); })) return false;
  const std::span<const float> time(state.FNormTime.Data(), static_cast<size_t>(n));

  const double gain = static_cast<double>(FinalLevel(y.data(), n));
  double area = 0;
  for (int32_t i = 1; i < n; ++i)
    area += (gain - 0.5 * (y[i] + y[i - 1])) * (static_cast<double>(time[i]) - time[i - 1]);
  const double delay = gain > 0 ? area / gain : 0;
  if (!(gain > 0) || !(delay > 0)) return false;
  const bool overshoot = *std::max_element(y.begin(), y.end()) > gain + kOvershootSigmas * sigma;

  // A long record is fitted on every k-th sample and its last: white noise
  // stays white there, and the structures are told apart as well.
  const int32_t stride = (n + kMaxFitSamples - 1) / kMaxFitSamples;
  std::vector<float> fitTime, fitOutput;
  for (int32_t i = 0; i < n; i += stride) fitTime.push_back(time[i]), fitOutput.push_back(y[i]);
  if ((n - 1) % stride != 0) fitTime.push_back(time[n - 1]), fitOutput.push_back(y[n - 1]);
  const size_t m = fitTime.size();

  const long double variance = sigma * sigma;
  std::vector<TFitted> fits;
  for (const TCandidate& candidate : Candidates(gain, delay, overshoot)) {
    TRefineOptions options;
    options.HoldDeadTime = candidate.DeadTimeHeld;
    options.MaxFitSamples = 0;  // all of them: a long record is thinned out above
    TFitted f{RefineModel(candidate.Seed, fitTime, fitOutput, options), candidate.DeadTimeHeld};
    if (f.Result.Ok && std::isfinite(f.Result.Fit.FQS)) fits.push_back(std::move(f));
  }
  if (fits.empty()) return false;
  const TFitted* best = Choose(fits, variance, m);
  const long double floor = kResolution * gain;
  const long double spread = std::sqrt(2.0L / m + kEstimateSpread / n);
  const long double noise = m * std::max(variance, floor * floor) * (1 + kNoiseDeviations * spread);
  if (!(best->Result.Fit.FQS <= noise)) return false;
  orb::TSingleList curve;
  float* out = curve.Extend(n);
  for (int32_t i = 0; i < n; ++i)
    out[i] = static_cast<float>(StepResponse(best->Result.Model, time[i]));
  state.FSmoothOutput = std::move(curve);
  state.FSmoothing.Onset = 0;  // a model's response joins no two pieces
  state.FSmoothing.ByModel = true;
  return true;
}

}  // namespace velmora
