// The noise estimate and the smoother on signals whose right answer is known.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "measurement/VelmoraNoise.h"
#include "measurement/VelmoraSmooth.h"

namespace velmora {
namespace {

std::vector<float> Samples(int n, const std::function<double(int)>& y) {
  std::vector<float> samples(n);
  for (int i = 0; i < n; ++i) samples[i] = static_cast<float>(y(i));
  return samples;
}

std::vector<float> WithNoise(std::vector<float> y, double sigma, unsigned seed = 3) {
  std::mt19937 random(seed);
  std::normal_distribution<double> noise(0, sigma);
  for (float& v : y) v = static_cast<float>(v + noise(random));
  return y;
}

// A lag of time constant 40 samples behind a dead time of `deadTime` samples.
double Lag(int i, int deadTime) {
  return i < deadTime ? 0 : 1 - std::exp(-(i - deadTime) / 40.0);
}

std::vector<float> Smoothed(const std::vector<float>& y, int32_t width, TSmoothResult* result) {
  std::vector<float> out(y.size(), NAN);
  *result = SmoothResponse(y.data(), static_cast<int32_t>(y.size()), out.data(), width);
  return out;
}

TEST(VelmoraNoise, EstimatesWhiteNoiseOnAStepResponse) {
  for (double sigma : {0.002, 0.01, 0.05}) {
    const auto y = WithNoise(Samples(3000, [](int i) { return 2 * Lag(i, 300); }), 2 * sigma);
    const TNoiseEstimate estimate = EstimateNoise(y.data(), 3000, 2);
    EXPECT_NEAR(estimate.Sigma, 2 * sigma, 0.1 * 2 * sigma) << sigma;
    EXPECT_NEAR(estimate.Relative, sigma, 0.1 * sigma) << sigma;
  }
}

TEST(VelmoraNoise, CleanShortAndZeroFinalValue) {
  const auto clean = Samples(1000, [](int i) { return Lag(i, 100); });
  EXPECT_LT(EstimateNoiseSigma(clean.data(), 1000), 1e-6);
  const float two[] = {1, 5};
  EXPECT_EQ(EstimateNoiseSigma(two, 2), 0);
  const float gap[] = {1, 1, NAN, 1, 1, 1};
  EXPECT_EQ(EstimateNoiseSigma(gap, 6), 0);
  const auto noisy = WithNoise(std::vector<float>(100, 0), 0.1);
  const TNoiseEstimate estimate = EstimateNoise(noisy.data(), 100, 0);
  EXPECT_GT(estimate.Sigma, 0);
  EXPECT_EQ(estimate.Relative, 0);
}

struct TShapeRow {
  std::string Name;
  std::vector<float> Input;
  int32_t Width;
  std::vector<float> Expected;  // what the smoother must give, to 1e-5 of the input's range
};

TEST(VelmoraSmooth, ShapesThatPassUnchanged) {
  const auto constant = std::vector<float>(500, 2.5f);
  const auto ramp = Samples(800, [](int i) { return 0.01 * i - 1; });
  const auto late = Samples(800, [](int i) { return i < 200 ? 0.5 : 0.5 + 0.02 * (i - 200); });
  const auto noisy = WithNoise(Samples(600, [](int i) { return Lag(i, 60); }), 0.01);
  const auto jump = Samples(400, [](int i) { return i < 150 ? 0 : 1; });
  auto withGap = noisy;
  withGap[300] = NAN;
  const std::vector<TShapeRow> rows{
      {"constant, automatic", constant, kAutoWidth, constant},
      {"constant, width 31", constant, 31, constant},
      {"ramp, width 51", ramp, 51, ramp},
      {"ramp after a dead time, width 101", late, 101, late},
      {"width 1 is the identity", noisy, 1, noisy},
      {"a clean step, width 41", jump, 41, jump},
      {"N = 4 below the width", {1, 2, 3, 4}, 50, {1, 2, 3, 4}},
      {"N = 2", {3, 7}, 50, {3, 7}},
      {"N = 1", {3}, kAutoWidth, {3}},
      {"a sample without a value passes everything as it is", withGap, kAutoWidth, withGap},
      {"all equal, no noise to divide by", std::vector<float>(50, -4), kAutoWidth,
       std::vector<float>(50, -4)},
  };
  for (const TShapeRow& row : rows) {
    SCOPED_TRACE(row.Name);
    TSmoothResult result;
    const auto out = Smoothed(row.Input, row.Width, &result);
    float lo = row.Input[0], hi = row.Input[0];
    for (float v : row.Input) lo = std::min(lo, v), hi = std::max(hi, v);
    const double tolerance = 1e-5 * std::max(1.0f, hi - lo);
    for (size_t i = 0; i < out.size(); ++i) {
      if (std::isnan(row.Expected[i]))
        ASSERT_TRUE(std::isnan(out[i])) << "sample " << i;
      else
        ASSERT_NEAR(out[i], row.Expected[i], tolerance) << "sample " << i;
    }
  }
}

// A noisy step with a dead time: the onset stays within one sample, the
// samples before it stay at their level, and the smoothed curve follows the
// clean one far closer than the noise.
TEST(VelmoraSmooth, NoisyStepKeepsItsDeadTime) {
  struct TRow {
    const char* Name;
    int N, DeadTime;
    double Sigma;
    bool Jump;
  };
  for (const TRow& row :
       {TRow{"lag, 600, 1 %", 600, 80, 0.01, false}, TRow{"lag, 3000, 5 %", 3000, 300, 0.05, false},
        TRow{"jump, 600, 2 %", 600, 123, 0.02, true},
        TRow{"jump, 3000, 0.2 %", 3000, 401, 0.002, true}}) {
    SCOPED_TRACE(row.Name);
    const auto clean = Samples(row.N, [&](int i) {
      return row.Jump ? (i < row.DeadTime ? 0.0 : 1.0) : Lag(i, row.DeadTime);
    });
    TSmoothResult result;
    const auto out = Smoothed(WithNoise(clean, row.Sigma), kAutoWidth, &result);
    EXPECT_LE(std::abs(result.Onset - row.DeadTime), 1);
    EXPECT_GT(result.Width, 1);
    for (int i = 0; i + 1 < row.DeadTime; ++i)
      ASSERT_NEAR(out[i], 0, 4 * row.Sigma / std::sqrt(row.DeadTime)) << "sample " << i;
    double squared = 0;
    for (int i = 0; i < row.N; ++i) squared += (out[i] - clean[i]) * (out[i] - clean[i]);
    EXPECT_LT(std::sqrt(squared / row.N), row.Sigma / 3);
  }
}

// A response that has settled within the noise is held at one level, so its
// last samples change less than any at mid-record; a noisy ramp is not held.
TEST(VelmoraSmooth, SettledTailIsHeldRampIsNot) {
  TSmoothResult result;
  const auto settled = Smoothed(WithNoise(Samples(3000, [](int i) { return Lag(i, 100); }), 0.02),
                                kAutoWidth, &result);
  for (int i = 2700; i < 3000; ++i) ASSERT_EQ(settled[i], settled[2999]) << "sample " << i;
  EXPECT_NEAR(settled[2999], 1, 0.005);
  const auto ramp = Smoothed(WithNoise(Samples(3000, [](int i) { return 0.001 * i; }), 0.02),
                             kAutoWidth, &result);
  for (int i = 2900; i < 3000; ++i)
    ASSERT_NEAR(ramp[i] - ramp[i - 1], 0.001, 2e-4) << "sample " << i;
}

// Zero phase: a symmetric bump on a flat line stays centred where it was.
TEST(VelmoraSmooth, BumpDoesNotMoveInTime) {
  const auto bump = Samples(1001, [](int i) { return std::exp(-std::pow((i - 500) / 60.0, 2)); });
  TSmoothResult result;
  const auto out = Smoothed(WithNoise(bump, 0.01), 61, &result);
  double moment = 0, mass = 0;
  for (int i = 0; i < 1001; ++i) moment += i * out[i], mass += out[i];
  EXPECT_NEAR(moment / mass, 500, 1);
}

// An oscillation keeps its swings: the window stays below a part of their
// period, so the second overshoot keeps its height, which a window growing with
// the age alone would flatten.
TEST(VelmoraSmooth, OscillationKeepsItsSecondSwing) {
  struct TRow {
    const char* Name;
    int N;
    double Damping, PeriodSamples, Sigma;
  };
  for (const TRow& row : {TRow{"d 0.3, 600 samples", 600, 0.3, 126, 0.005},
                          TRow{"d 0.2, 600 samples", 600, 0.2, 128, 0.02},
                          TRow{"d 0.2, 3000 samples", 3000, 0.2, 640, 0.01}}) {
    SCOPED_TRACE(row.Name);
    const int n = row.N;
    const double root = std::sqrt(1 - row.Damping * row.Damping);
    const double wd = 2 * M_PI / row.PeriodSamples, w0 = wd / root;
    const auto clean = Samples(n, [&](int i) {
      return 1 - std::exp(-row.Damping * w0 * i) *
                     (std::cos(wd * i) + row.Damping / root * std::sin(wd * i));
    });
    TSmoothResult result;
    const auto out = Smoothed(WithNoise(clean, row.Sigma), kAutoWidth, &result);
    EXPECT_LE(result.Width, row.PeriodSamples / 2);
    // The second maximum comes one period after the first, at 1.5 periods.
    const int from = static_cast<int>(1.25 * row.PeriodSamples);
    const int to = static_cast<int>(1.75 * row.PeriodSamples);
    const float cleanPeak = *std::max_element(clean.begin() + from, clean.begin() + to);
    const float smoothedPeak = *std::max_element(out.begin() + from, out.begin() + to);
    EXPECT_NEAR(smoothedPeak - 1, cleanPeak - 1, 0.15 * (cleanPeak - 1) + 2 * row.Sigma);
  }
}

TEST(VelmoraSmooth, ListsOfTheBlock) {
  orb::TSingleList y, out;
  for (float v : WithNoise(Samples(300, [](int i) { return Lag(i, 30); }), 0.02)) y.AddSingle(v);
  out.Add(99);
  const TSmoothResult result = SmoothResponse(y, out);
  ASSERT_EQ(out.Count(), 300);
  EXPECT_GT(result.Width, 1);
  EXPECT_NEAR(out[299], 1, 0.02);
}

}  // namespace
}  // namespace velmora
