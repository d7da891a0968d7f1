#include "refine/RefineIntegrating.h"

#include <algorithm>
#include <cmath>

namespace velmora {

std::optional<TStepModel> IntegratingSeed(std::span<const float> time,
                                          std::span<const float> output) {
  const size_t n = std::min(time.size(), output.size());
  constexpr size_t kLeastSamples = 10;
  if (n < kLeastSamples) return std::nullopt;
  const size_t first = n - n / 5;
  double st = 0, sy = 0;
  for (size_t i = first; i < n; ++i) {
    st += time[i];
    sy += output[i];
  }
  const double count = static_cast<double>(n - first);
  const double tMean = st / count, yMean = sy / count;
  double stt = 0, sty = 0;
  for (size_t i = first; i < n; ++i) {
    stt += (time[i] - tMean) * (time[i] - tMean);
    sty += (time[i] - tMean) * (output[i] - yMean);
  }
  const double slope = sty / stt;
  if (!std::isfinite(slope) || !(slope > 0)) return std::nullopt;
  const double delay = std::max(tMean - yMean / slope - time[0], 0.0);
  // A lag of 0 is outside the structure: keep a small one where the line
  // meets zero at the start.
  const double lag = std::max(delay / 2, (time[n - 1] - time[0]) * 1e-3);
  return TStepModel{TStructureKind::kIT1Tt, 1, {slope, lag, delay / 2}};
}

}  // namespace velmora
