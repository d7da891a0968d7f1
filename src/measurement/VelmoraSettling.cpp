#include "measurement/VelmoraSettling.h"

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

// A tail whose least-squares line rises by less than this many deviations of
// that rise, or by less than this part of the response's level, has settled.
constexpr double kSettledSigmas = 3;
constexpr double kSettledPart = 1e-3;

// The slope of the least-squares line through y[first .. n), per sample.
double TailSlope(const float* y, int32_t first, int32_t n) {
  const double m = n - first, meanX = (m - 1) / 2;
  double meanY = 0;
  for (int32_t i = first; i < n; ++i) meanY += y[i];
  meanY /= m;
  double sxy = 0, sxx = 0;
  for (int32_t i = first; i < n; ++i) {
    const double x = i - first - meanX;
    sxy += x * (y[i] - meanY);
    sxx += x * x;
  }
  return sxx > 0 ? sxy / sxx : 0;
}

}  // namespace

TSettling AssessSettling(const float* y, int32_t n, long double sigma) {
  TSettling result;
  if (n < 20) return result;
  const int32_t tail = std::max(10, n / 10);
  // Lines through a tenth each, a quarter tenth apart: a ramp's are all as
  // steep as its tail's, however noisy its samples.
  double steepest = 0;
  for (int32_t i = 0; i + tail <= n; i += std::max(1, tail / 4))
    steepest = std::max(steepest, std::fabs(TailSlope(y, i, i + tail)));
  const double slope = TailSlope(y, n - tail, n);
  // The deviation of the line's rise over the tail is sigma sqrt(12 / tail).
  const double rise = std::fabs(slope) * tail;
  const double noise = static_cast<double>(sigma) * std::sqrt(12.0 / tail);
  result.Settled = rise <= std::max(kSettledSigmas * noise, kSettledPart * std::fabs(y[n - 1]));
  result.SlopeRatio = steepest > 0 ? slope / steepest : 0;
  return result;
}

bool OvershootsBeyondNoise(const float* raw, const float* smoothed, int32_t n, long double sigma) {
  const int32_t tail = std::max(10, n / 10);
  if (n < 2 * tail || !(sigma > 0)) return false;
  double level = 0, smoothLevel = 0;
  for (int32_t i = n - tail; i < n; ++i) level += raw[i], smoothLevel += smoothed[i];
  level /= tail;
  smoothLevel /= tail;
  int32_t peak = 0;
  for (int32_t i = 1; i < n - tail; ++i)
    if (smoothed[i] > smoothed[peak]) peak = i;
  int32_t first = peak, last = peak;
  while (first > 0 && smoothed[first - 1] > smoothLevel) --first;
  while (last + 1 < n - tail && smoothed[last + 1] > smoothLevel) ++last;
  if (!(smoothed[peak] > smoothLevel)) return false;
  double lobe = 0;
  for (int32_t i = first; i <= last; ++i) lobe += raw[i];
  const int32_t m = last - first + 1;
  const double deviation = static_cast<double>(sigma) * std::sqrt(1.0 / m + 1.0 / tail);
  return lobe / m - level > kOvershootDeviations * deviation;
}

}  // namespace velmora
