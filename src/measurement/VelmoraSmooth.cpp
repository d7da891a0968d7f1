#include "measurement/VelmoraSmooth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "measurement/VelmoraNoise.h"

namespace velmora {

namespace {

constexpr double kTwoPi = 6.283185307179586;
// A step counts only when it rises this many noise deviations above its start.
constexpr double kMinStepInSigmas = 8;
// The automatic width at the age a (samples since the onset) is 1 + slope * a:
// slope kSlope once the noise reaches kFullNoise of the step height, less in
// proportion below, so that a clean record passes nearly unchanged.
constexpr double kSlope = 0.8;
constexpr double kFullNoise = 1e-4;
// The age counts from this part of the record before the onset: right after
// the onset a rise that starts flat (two lags or more) is no larger than the
// noise, and a window of one sample there would leave the noise's maxima in it.
constexpr int32_t kOnsetAgePart = 100;
// The samples before the onset count as risen when the mean of this many of
// them lies this many of its deviations above the start level.
constexpr int32_t kOnsetMean = 5;
constexpr double kOnsetBand = 2;
// An overshoot counts as a swing when it exceeds this many noise deviations;
// the window then stays below this part of the swing's period.
constexpr double kMinSwingInSigmas = 4;
constexpr int32_t kSwingWidthPart = 3;
// Above this width the smoothing system loses precision in double; a window
// this wide already fits a straight line through any recording it sees.
constexpr double kMaxWidth = kTwoPi * 1000;

// The settled tail is found on a pilot of at most this many block means.
constexpr int32_t kPilotSamples = 4096;
// The pilot leaves the noise band of its final level when it is this many
// deviations away from it.
constexpr double kSettledBand = 3;
// The smoothed noise's variance is this much of the raw noise's variance,
// divided by (width - 1): the integral of (1 + lambda w^4)^-2 over the band.
constexpr double kVarianceFactor = 1.666;
// A settled tail shorter than this part of the rise is no tail: a ramp's last
// samples lie within the noise of its last value, too.
constexpr int32_t kMinSettledPart = 10;
// Weight of the first differences in the settled tail: it holds the tail at
// one level to far below single precision.
constexpr double kHold = 1e10;

struct TLevels {
  double Start = 0, End = 0;
};

// The start level is the median of the first five samples, so one outlier does
// not move it; the end level is the mean of the last twentieth.
TLevels StepLevels(const float* y, int32_t n) {
  std::array<float, 5> head{};
  const int32_t count = std::min<int32_t>(n, head.size());
  std::copy(y, y + count, head.begin());
  std::nth_element(head.begin(), head.begin() + count / 2, head.begin() + count);
  const int32_t tail = std::max(std::min<int32_t>(n, 3), n / 20);
  double sum = 0;
  for (int32_t i = n - tail; i < n; ++i) sum += y[i];
  return {head[count / 2], sum / tail};
}

// Fits "flat, then a straight rise" to y[0 .. last] and returns the first
// sample of the rise: the corner k that explains the most by least squares,
// plus 1. Sums run from the top so that every corner costs O(1).
int32_t HingeOnset(const float* y, int32_t last, double start) {
  const double m = last + 1;
  double sumY = 0, sumAll = 0, sumJY = 0, best = -1;
  for (int32_t j = 0; j <= last; ++j) sumAll += y[j] - start;
  int32_t onset = 0;
  for (int32_t k = last - 1; k >= 0; --k) {
    const double v = y[k + 1] - start;
    sumY += v;
    sumJY += static_cast<double>(k + 1) * v;
    const double q = last - k;
    const double sx = q * (q + 1) / 2, sxx = q * (q + 1) * (2 * q + 1) / 6;
    const double sxy = sumJY - k * sumY;
    const double det = m * sxx - sx * sx;
    if (det <= 0) continue;
    const double explained = (sxx * sumAll * sumAll - 2 * sx * sumAll * sxy + m * sxy * sxy) / det;
    if (explained > best) best = explained, onset = k + 1;
  }
  return onset;
}

// lambda that gives a window of the given width: the smoother then halves
// the amplitude of a period of `width` samples, as (1 + lambda w^4)^-1 = 1/2
// at w = 2 pi / width.
double LambdaForWidth(double width) {
  const double w = (std::min(width, kMaxWidth) - 1) * (1 / kTwoPi);
  return w * w * w * w;
}

// Solves (I + D' diag(lambda) D + E' diag(mu) E) z = y on one segment, D the
// second-difference operator with lambda(c) weighting the difference centred on
// sample c, E the first-difference operator with mu(j) = kHold weighting
// z[j] - z[j-1] from the sample `hold` on. The matrix is pentadiagonal and
// positive definite; its LDL' factorisation and the forward substitution run
// in one pass, the back substitution in another.
template <class Lambda>
void SolveWhittaker(const float* y, int32_t n, Lambda lambda, int32_t hold, float* out) {
  auto lam = [&](int32_t c) { return c >= 1 && c + 1 < n ? lambda(c) : 0.0; };
  auto mu = [&](int32_t j) { return j >= 1 && j >= hold && j < n ? kHold : 0.0; };
  // l1: the first subdiagonal of L (the second, lambda(i-1) / D[i-2], is
  // recomputed on the way back); inv: 1 / D; v: the right-hand side as it is
  // substituted, in the end the solution. Every entry is written before it is
  // read, so the storage is left uninitialised.
  const auto storage = std::make_unique_for_overwrite<double[]>(3 * static_cast<size_t>(n));
  double *l1 = storage.get(), *inv = l1 + n, *v = inv + n;
  double lamPrev = 0, lamHere = lam(0), lamNext = lam(1);
  for (int32_t i = 0; i < n; ++i) {
    double diag = 1 + lamPrev + 4 * lamHere + lamNext + mu(i) + mu(i + 1);
    double rhs = y[i];
    if (i >= 2) {
      const double b2 = lamPrev * inv[i - 2];  // A[i][i-2] = lambda(i-1)
      const double a1 = -2 * (lamPrev + lamHere) - mu(i) - lamPrev * l1[i - 1];
      const double b1 = a1 * inv[i - 1];
      diag -= b1 * a1 + b2 * lamPrev;
      rhs -= b1 * v[i - 1] + b2 * v[i - 2];
      l1[i] = b1;
    } else if (i == 1) {
      const double a1 = -2 * (lamPrev + lamHere) - mu(i);
      const double b1 = a1 * inv[0];
      diag -= b1 * a1;
      rhs -= b1 * v[0];
      l1[i] = b1;
    }
    inv[i] = 1 / diag;
    v[i] = rhs;
    lamPrev = lamHere;
    lamHere = lamNext;
    lamNext = lam(i + 2);
  }
  for (int32_t i = n - 1; i >= 0; --i) {
    v[i] *= inv[i];
    if (i + 1 < n) v[i] -= l1[i + 1] * v[i + 1];
    if (i + 2 < n) v[i] -= lam(i + 1) * inv[i] * v[i + 2];
    out[i] = static_cast<float>(v[i]);
  }
}

// The first sample (counted from y) from which the response stays within the
// noise of its final level, or n where it does not settle. It is found on a pilot: the means of
// blocks of b samples, aligned to the end, smoothed by the same width rule; the noise of a pilot
// value is sigma / sqrt(b), less by the smoothing.
template <class Width>
int32_t SettledStart(const float* y, int32_t n, long double sigma, Width widthAt) {
  const int32_t b = (n + kPilotSamples - 1) / kPilotSamples, m = n / b, skip = n - m * b;
  if (m < 3) return n;
  std::vector<float> means(m), pilot(m);
  for (int32_t k = 0; k < m; ++k) {
    double sum = 0;
    for (int32_t i = skip + k * b; i < skip + (k + 1) * b; ++i) sum += y[i];
    means[k] = static_cast<float>(sum / b);
  }
  auto blockWidth = [&](int32_t k) { return 1 + (widthAt(skip + k * b + b / 2) - 1) / b; };
  SolveWhittaker(
      means.data(), m, [&](int32_t k) { return LambdaForWidth(blockWidth(k)); }, m, pilot.data());
  auto deviation = [&](int32_t k) {
    return sigma / std::sqrt(b) * std::sqrt(std::min(1.0, kVarianceFactor / (blockWidth(k) - 1)));
  };
  const double band = kSettledBand * deviation(m - 1);
  int32_t k = m - 1;
  while (k > 0 && std::fabs(pilot[k - 1] - pilot[m - 1]) <= band + kSettledBand * deviation(k - 1))
    --k;
  const int32_t start = skip + k * b;
  return n - start > std::max<int32_t>(2, n / kMinSettledPart) ? start : n;
}

// The automatic rule. A step response changes on the scale of its own age, the
// time since its onset: a lag of time constant T is curved for about T after
// the onset and flat long after it, and an oscillation's n-th swing comes about
// n periods after the onset. So the window at the age a is 1 + kSlope * a samples
// (kSlope = 0.8): it keeps every feature slower than its age and smooths the harder
// the longer the response has settled, so that the settled tail, where the
// analysis compares single samples, is nearly free of noise. A wider window
// flattens the second swing of an oscillation; a narrower one leaves noise
// wiggles in the tail that count as swings. Below kFullNoise of the step height
// the slope shrinks with the noise, and a record without noise passes as it is.
double AutoSlope(long double sigma, double height) {
  if (sigma <= 0) return 0;
  if (height == 0) return kSlope;
  return kSlope * std::min(1.0, static_cast<double>(sigma) / height / kFullNoise);
}

// The period of the swing of a smoothed response, in samples, from its first
// overshoot: the largest value beyond the final level, reached half a period
// after the onset. 0 where the response does not overshoot by more than
// kMinSwingInSigmas noise deviations.
int32_t SwingPeriod(const float* z, int32_t n, int32_t onset, double start, long double sigma) {
  const double end = z[n - 1], sign = end >= start ? 1 : -1;
  int32_t peak = onset;
  for (int32_t i = onset; i < n; ++i)
    if (sign * (z[i] - z[peak]) > 0) peak = i;
  if (!(sign * (z[peak] - end) > kMinSwingInSigmas * sigma)) return 0;
  return 2 * (peak - onset);
}

}  // namespace

int32_t FindStepOnset(const float* y, int32_t n, long double sigma) {
  if (n < 5) return 0;
  const TLevels levels = StepLevels(y, n);
  const double height = levels.End - levels.Start;
  if (height == 0 || std::fabs(height) <= kMinStepInSigmas * sigma) return 0;
  const double sign = height > 0 ? 1 : -1;
  int32_t half = 0;
  while (half < n && sign * (y[half] - levels.Start) < std::fabs(height) / 2) ++half;
  if (half == n) return 0;
  // A rise that starts gently (two lags or more) bends away from the hinge's
  // straight line, so the hinge comes late and the rise would start with a
  // jump from the start level. The onset moves back while the samples before
  // it still stand out of the noise of the start level.
  int32_t onset = HingeOnset(y, half, levels.Start);
  const double band = kOnsetBand * sigma / std::sqrt(kOnsetMean);
  auto risenBefore = [&](int32_t k) {
    double sum = 0;
    for (int32_t i = k - kOnsetMean; i < k; ++i) sum += y[i];
    return sign * (sum / kOnsetMean - levels.Start) > band;
  };
  while (onset > kOnsetMean && risenBefore(onset)) --onset;
  return onset;
}

namespace {
TSmoothResult Smooth(const float* y, int32_t n, float* out, int32_t width, long double sigma) {
  TSmoothResult result;
  if (n <= 0) return result;
  // A sample without a value would spread over the whole window: such a record
  // passes as it is.
  if (!std::all_of(y, y + n, [](float v) { return std::isfinite(v); })) {
    std::copy(y, y + n, out);
    return result;
  }
  const TLevels levels = StepLevels(y, n);
  const double slope =
      width == kAutoWidth ? AutoSlope(sigma, std::fabs(levels.End - levels.Start)) : 0;
  const int32_t ageOffset = n / kOnsetAgePart;
  double cap = kMaxWidth;
  auto widthAt = [&](int32_t age) {
    return width == kAutoWidth ? std::min(1 + slope * (age + ageOffset), cap) : width;
  };
  const int32_t onset = FindStepOnset(y, n, sigma);
  result.Onset = onset;
  result.Width = static_cast<int32_t>(std::lround(std::min(widthAt(n - 1 - onset), kMaxWidth)));
  if (result.Width <= 1) {
    std::copy(y, y + n, out);
    return result;
  }
  double level = 0;
  for (int32_t i = 0; i < onset; ++i) level += y[i];
  std::fill(out, out + onset, static_cast<float>(level / std::max(onset, 1)));
  auto solve = [&] {
    const int32_t hold = SettledStart(y + onset, n - onset, sigma, widthAt);
    SolveWhittaker(
        y + onset, n - onset, [&](int32_t age) { return LambdaForWidth(widthAt(age)); }, hold,
        out + onset);
    // The held samples agree far below single precision; one value for all of
    // them keeps a rounding step out of the tail, where the analysis compares
    // neighbours.
    std::fill(out + onset + hold, out + n, out[n - 1]);
  };
  solve();
  // A window as wide as the age flattens an oscillation's later swings; once
  // the first pass shows a swing, the window stays below a part of its period.
  const int32_t period = width == kAutoWidth ? SwingPeriod(out, n, onset, levels.Start, sigma) : 0;
  if (period > 0 && result.Width > period / kSwingWidthPart) {
    cap = std::max(1.0, static_cast<double>(period) / kSwingWidthPart);
    result.Width = static_cast<int32_t>(std::lround(widthAt(n - 1 - onset)));
    solve();
  }
  return result;
}

}  // namespace

TSmoothResult SmoothResponse(const float* y, int32_t n, float* out, int32_t width) {
  return Smooth(y, n, out, width, EstimateNoiseSigma(y, n));
}

TSmoothResult SmoothResponse(const orb::TSingleList& y, orb::TSingleList& out, int32_t width) {
  return SmoothResponse(y, out, width, EstimateNoiseSigma(y.Data(), y.Count()));
}

TSmoothResult SmoothResponse(const orb::TSingleList& y, orb::TSingleList& out, int32_t width,
                             long double sigma) {
  out.Clear();
  const int32_t n = y.Count();
  return Smooth(y.Data(), n, out.Extend(n), width, sigma);
}

}  // namespace velmora
