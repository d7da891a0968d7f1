#include "measurement/VelmoraNoise.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace velmora {

namespace {

// The median of |d| over normally distributed d, times this, is d's deviation.
constexpr double kMadToSigma = 1.482602218505602;
// The median of this many second differences, spread evenly over a longer
// record, is as good an estimate as all of them (to well under a percent) and
// keeps the estimate fast on a long recording.
constexpr int32_t kMaxDifferences = 1 << 16;

}  // namespace

long double EstimateNoiseSigma(const float* y, int32_t n) {
  if (n < 3) return 0;
  const int32_t stride = (n - 2 + kMaxDifferences - 1) / kMaxDifferences;
  std::vector<float> second;
  second.reserve((n - 2) / stride + 1);
  for (int32_t i = 1; i + 1 < n; i += stride) {
    const double d = (static_cast<double>(y[i - 1]) - y[i]) - (y[i] - y[i + 1]);
    if (std::isfinite(d)) second.push_back(std::fabs(d));
  }
  if (second.empty()) return 0;
  auto middle = second.begin() + second.size() / 2;
  std::nth_element(second.begin(), middle, second.end());
  return kMadToSigma * *middle / std::sqrt(6.0L);
}

long double FinalLevel(const float* y, int32_t n) {
  long double sum = 0;
  int32_t count = 0;
  for (int32_t i = std::max(0, std::min(n - 3, n - n / 20)); i < n; ++i)
    if (std::isfinite(y[i])) sum += y[i], ++count;
  return count > 0 ? sum / count : 0;
}

TNoiseEstimate EstimateNoise(const float* y, int32_t n, long double finalValue) {
  TNoiseEstimate estimate;
  estimate.Sigma = EstimateNoiseSigma(y, n);
  if (finalValue != 0) estimate.Relative = estimate.Sigma / std::fabs(finalValue);
  return estimate;
}

}  // namespace velmora
