#include "compare/VelmoraBestModel.h"

#include "components/OrbFixedMath.h"
#include "identification/VelmoraNoiseHints.h"
#include "measurement/VelmoraNoise.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

namespace velmora {

namespace {

// A lag below this part of the step width moves the sampled response by less
// than a tenth of a step: the samples cannot tell it from a dead time.
constexpr double kShortLagPart = 0.1;
// A simpler model is the best one only while its FQS exceeds the lowest by at
// most this part.
constexpr long double kMaxFqsExcess = 0.01L;

TStepModel FirstOrder(double gain, double lag, double deadTime) {
  TStepModel model;
  model.Kind = TStructureKind::kPT1Tt;
  model.Params = {gain, lag, deadTime, 0};
  return model;
}

long double Criterion(const TCompareRow& row, long double variance, size_t samples) {
  const long double fqs = row.BestFit().FQS;
  if (!std::isfinite(fqs)) return std::numeric_limits<long double>::infinity();
  return fqs / variance +
         FreeParameters(row.BestModel()) * std::log(static_cast<long double>(samples));
}

// An overshoot stands out of the noise beyond this many deviations.
constexpr double kOvershootSigmas = 4;
constexpr double kPi = 3.141592653589793;

// The P-T2S-Tt whose overshoot and peak time are those of the first maximum
// beyond the final level (a minimum for a falling response, whose seed gets
// the negative gain); nullopt without one beyond the noise band.
std::optional<TStepModel> OvershootSeed(std::span<const float> time, std::span<const float> output,
                                        long double sigma) {
  const int32_t n = static_cast<int32_t>(output.size());
  const double end = static_cast<double>(FinalLevel(output.data(), n));
  const double sign = end < 0 ? -1 : 1, level = sign * end;
  if (!(level > 0)) return std::nullopt;
  const auto peak = std::max_element(output.begin(), output.end(),
                                     [&](float a, float b) { return sign * a < sign * b; });
  const double beyond = sign * *peak - level;
  const double peakTime = time[peak - output.begin()];
  // A peak in the last tenth is where a ramp or a slow rise ends, no swing.
  const bool early = peak - output.begin() < n - n / 10;
  if (!(beyond > kOvershootSigmas * sigma) || !(peakTime > 0) || !early) return std::nullopt;
  const double logHeight = orb::fixed::Log(std::min(beyond / level, 0.99));
  const double damping = -logHeight / std::sqrt(kPi * kPi + logHeight * logHeight);
  TStepModel seed;
  seed.Kind = TStructureKind::kPT2STt;
  seed.Params = {end, damping, kPi / (peakTime * std::sqrt(1 - damping * damping)), 0};
  return seed;
}

}  // namespace

bool RefineOvershoot(std::vector<TCompareRow>& rows, std::span<const float> time,
                     std::span<const float> output, long double sigma) {
  const auto row = std::find_if(rows.begin(), rows.end(), [](const TCompareRow& r) {
    return r.Structure == TStructureKind::kPT2STt;
  });
  if (row == rows.end() || row->HasModel || time.size() < 10) return false;
  const std::optional<TStepModel> seed = OvershootSeed(time, output, sigma);
  if (!seed) return false;
  TRefineResult refined = RefineModel(*seed, time, output);
  if (!refined.Ok) return false;
  row->HasModel = true;
  row->Model = *seed;
  row->Fit = MeasureFit(*seed, time, output);
  row->Messages = {kOvershootSeedText};
  row->Refinement = std::move(refined);
  return true;
}

TStepModel DropShortLags(const TStepModel& model, double stepWidth) {
  const double limit = kShortLagPart * stepWidth;
  const auto& p = model.Params;
  const bool short1 = p[1] < limit, short2 = p[2] < limit;
  switch (model.Kind) {
    case TStructureKind::kPT2Tt:
      if (short1 != short2)
        return FirstOrder(p[0], short1 ? p[2] : p[1], p[3] + (short1 ? p[1] : p[2]));
      break;
    case TStructureKind::kPT3Tt:  // T1 single, T2 double
      if (short2 && !short1) return FirstOrder(p[0], p[1], p[3] + 2 * p[2]);
      if (short1 && !short2) {
        TStepModel lags;
        lags.Kind = TStructureKind::kPTnTt;
        lags.Order = 2;
        lags.Params = {p[0], p[2], p[3] + p[1], 0};
        return lags;
      }
      break;
    default:
      break;
  }
  return model;
}

int32_t FreeParameters(const TStepModel& model) {
  return model.ParamCount() + (model.Kind == TStructureKind::kPTnTt && model.Order > 1 ? 1 : 0);
}

void PutSimplestAdequateFirst(std::vector<TCompareRow>& rows, size_t samples, long double sigma) {
  long double lowest = std::numeric_limits<long double>::infinity();
  int32_t lowestParams = 0;
  for (const TCompareRow& row : rows)
    if (row.HasModel && row.BestFit().FQS < lowest) {
      lowest = row.BestFit().FQS;
      lowestParams = FreeParameters(row.BestModel());
    }
  if (!std::isfinite(lowest) || samples <= static_cast<size_t>(lowestParams)) return;
  const long double residual = lowest / static_cast<long double>(samples - lowestParams);
  const long double variance = std::max(sigma * sigma, residual);
  if (!(variance > 0)) return;
  // On a short record ln N per parameter is a large share of FQS / s^2, and the
  // criterion alone would accept a clearly worse fit.
  const auto adequate = [&](const TCompareRow& row) {
    return row.HasModel && row.BestFit().FQS <= (1 + kMaxFqsExcess) * lowest;
  };
  auto best = rows.end();
  for (auto it = rows.begin(); it != rows.end(); ++it)
    if (adequate(*it) && (best == rows.end() ||
                          Criterion(*it, variance, samples) < Criterion(*best, variance, samples)))
      best = it;
  if (best != rows.end()) std::rotate(rows.begin(), best, best + 1);
}

std::string NotSettledNote(const TBlockState& state, const std::vector<TCompareRow>& rows) {
  if (std::find(state.FHints.begin(), state.FHints.end(), kNotSettledHint) == state.FHints.end())
    return "";
  std::string ks = state.KSEdit.Text();
  ks.erase(0, ks.find_first_not_of(' '));
  std::string note = "Nicht eingeschwungen: KS = " + ks +
                     " aus den letzten Werten ist nur eine untere Schranke der Verstärkung.";
  if (!rows.empty() && rows.front().Refined()) {
    char gain[32];
    const TCompareRow& best = rows.front();
    std::snprintf(gain, sizeof gain, "%.4g", best.AsPlant(best.Refinement->Model).Params[0]);
    note += std::string(" Optimiertes Modell: K = ") + gain + ".";
  }
  return note + "\n";
}

void DropShortLags(std::vector<TCompareRow>& rows, std::span<const float> time,
                   std::span<const float> input, std::span<const float> output) {
  if (time.size() < 2) return;
  const double step = static_cast<double>(time[1]) - time[0];
  for (TCompareRow& row : rows) {
    if (!row.Refined()) continue;
    TRefineResult& refined = *row.Refinement;
    const TStepModel simpler = DropShortLags(refined.Model, step);
    if (simpler.Kind == refined.Model.Kind) continue;
    refined.Model = simpler;
    // A driven row's model answers the recorded input, a step row's the step.
    refined.Fit =
        row.Driven ? MeasureFit(simpler, time, input, output) : MeasureFit(simpler, time, output);
    // The lag at its bound was the one dropped; no other bound of these structures is near.
    refined.BoundHit = false;
    std::erase(row.Messages, kBoundHitText);
  }
}

}  // namespace velmora
