#include "measurement/VelmoraNoisyStep.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "measurement/VelmoraNoise.h"

namespace velmora {

namespace {

// A stepped stretch whose spread exceeds this many times its noise (from its
// second differences, which a drift barely moves) is not a level with noise.
constexpr long double kSpreadOverNoise = 2;

long double MedianOf(const float* u, int32_t from, int32_t to) {
  std::vector<float> values(u + from, u + to);
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

}  // namespace

bool SettleNoisyStep(float* u, int32_t n) {
  if (n < 3 || !std::all_of(u, u + n, [](float v) { return std::isfinite(v); })) return false;
  const long double level = MedianOf(u, n / 2, n);
  const long double band = std::fabs(level) / 4;
  if (!(band > 0)) return false;
  int32_t step = 0;
  while (step < n && std::fabs(u[step]) <= 2 * band) ++step;
  if (n - step < 3) return false;
  long double sum = 0, squares = 0;
  for (int32_t i = 0; i < n; ++i) {
    const long double deviation = i < step ? u[i] : u[i] - level;
    if (std::fabs(deviation) > band) return false;
    if (i >= step) sum += u[i];
  }
  const long double mean = sum / (n - step);
  for (int32_t i = step; i < n; ++i) squares += (u[i] - mean) * (u[i] - mean);
  const long double spread = std::sqrt(squares / (n - step));
  const bool exact = spread == 0 && std::all_of(u, u + step, [](float v) { return v == 0; });
  if (exact || spread > kSpreadOverNoise * EstimateNoiseSigma(u + step, n - step)) return false;
  std::fill(u, u + step, 0.0f);
  std::fill(u + step, u + n, static_cast<float>(mean));
  return true;
}

}  // namespace velmora
