#include "compare/VelmoraBestModel.h"

#include "identification/VelmoraNoiseHints.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace velmora {

namespace {

// A lag below this part of the step width moves the sampled response by less
// than a tenth of a step: the samples cannot tell it from a dead time.
constexpr double kShortLagPart = 0.1;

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

}  // namespace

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
  auto best = rows.end();
  for (auto it = rows.begin(); it != rows.end(); ++it)
    if (it->HasModel && (best == rows.end() ||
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
    std::snprintf(gain, sizeof gain, "%.4g", rows.front().Refinement->Model.Params[0]);
    note += std::string(" Optimiertes Modell: K = ") + gain + ".";
  }
  return note + "\n";
}

void DropShortLags(std::vector<TCompareRow>& rows, std::span<const float> time,
                   std::span<const float> output) {
  if (time.size() < 2) return;
  const double step = static_cast<double>(time[1]) - time[0];
  for (TCompareRow& row : rows) {
    if (!row.Refined()) continue;
    TRefineResult& refined = *row.Refinement;
    const TStepModel simpler = DropShortLags(refined.Model, step);
    if (simpler.Kind == refined.Model.Kind) continue;
    refined.Model = simpler;
    refined.Fit = MeasureFit(simpler, time, output);
    // The lag at its bound was the one dropped; no other bound of these structures is near.
    refined.BoundHit = false;
    std::erase(row.Messages, kBoundHitText);
  }
}

}  // namespace velmora
