#include "identification/VelmoraModelCurve.h"

#include "identification/VelmoraModelCurveKernels.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace velmora {
namespace {

// The extended path of every sample, as the methods computed their curves.
std::vector<float> ExtendedCurve(const TClosedModel& model, const std::vector<float>& times) {
  std::vector<float> values(times.size());
  for (size_t i = 0; i < times.size(); ++i)
    values[i] = static_cast<float>(ModelResponse(model, times[i]));
  return values;
}

// Index of the first sample whose bits differ, or -1.
int64_t FirstDifference(const std::vector<float>& a, const std::vector<float>& b) {
  for (size_t i = 0; i < a.size(); ++i)
    if (std::bit_cast<uint32_t>(a[i]) != std::bit_cast<uint32_t>(b[i])) return i;
  return -1;
}

class TRandom {
 public:
  explicit TRandom(uint64_t seed) : engine_(seed) {}
  double Uniform(double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(engine_);
  }
  int Integer(int low, int high) { return std::uniform_int_distribution<int>(low, high)(engine_); }
  // A magnitude spread evenly over the decades from 10^low to 10^high.
  long double Decades(double low, double high) { return std::pow(10.0L, Uniform(low, high)); }
  // Half of the parameters as a field holds them ("%12.4g", read back), half
  // with all the bits of an extended value.
  long double Parameter(long double value) {
    if (Integer(0, 1)) return value * (1 + Uniform(-1, 1) * 0x1p-40L);
    char text[32];
    std::snprintf(text, sizeof text, "%.3Le", value);
    return std::strtold(text, nullptr);
  }
  // Times as the normalised grid holds them: a grid i dt in single precision,
  // or times scattered over the span.
  std::vector<float> Times(int count, long double span) {
    std::vector<float> times(count);
    const long double dt = span / count * Uniform(0.5, 2);
    const bool grid = Integer(0, 1);
    for (int i = 0; i < count; ++i)
      times[i] = static_cast<float>(grid ? i * dt : Uniform(0, 1) * span * 2);
    return times;
  }

 private:
  std::mt19937_64 engine_;
};

TClosedModel RandomModel(TRandom& r, int structure, long double& span) {
  // One model in sixteen has the gain 0 (or -0) of an analysis that found none.
  const long double sign = r.Integer(0, 7) ? 1 : -1;
  const long double gain = r.Integer(0, 15) ? r.Parameter(sign * r.Decades(-3, 3)) : sign * 0;
  switch (structure) {
    case 0: {
      const long double t1 = r.Parameter(r.Decades(-2, 3));
      const long double tt = r.Integer(0, 3) ? r.Parameter(r.Uniform(0, 3) * t1) : 1e-10L;
      span = tt + 8 * t1;
      return TPT1TtModel{gain, tt, t1};
    }
    case 1: {
      const long double t1 = r.Parameter(r.Decades(-2, 3));
      const long double t2 = r.Parameter(t1 * r.Decades(-2, 0.5));
      span = 8 * (t1 + t2);
      return TPT1T2Model{gain, t1, t2};
    }
    case 2: {
      const long double t = r.Parameter(r.Decades(-2, 3));
      const int32_t order = r.Integer(1, 10);
      span = (order + 6) * 2 * t;
      return TPTnModel{gain, t, order};
    }
    default: {
      const long double d = r.Parameter(r.Uniform(-0.2, 0.95));
      const long double w0 = r.Parameter(r.Decades(-2, 2));
      span = 12 / (w0 * std::max(0.05L, std::fabs(d)));
      return TPT2SModel{gain, d, w0};
    }
  }
}

// Each kernel the build contains, by its name; one the processor cannot
// execute is skipped with a message.
class CurveKernel : public testing::TestWithParam<TCurveKernel> {
 protected:
  void SetUp() override {
    if (!GetParam().Supported()) GTEST_SKIP() << "the processor cannot run " << GetParam().Name;
  }
  int32_t Evaluate(const TClosedModel& model, const std::vector<float>& times,
                   std::vector<float>& values) const {
    return EvaluateModelCurveWith(GetParam(), model, times.data(), values.data(),
                                  static_cast<int32_t>(times.size()));
  }
};

INSTANTIATE_TEST_SUITE_P(Kernels, CurveKernel, testing::ValuesIn(CurveKernels()),
                         [](const auto& info) { return std::string(info.param.Name); });

// Ten million random arguments for each structure: many random models, each
// on a few thousand random times.
TEST_P(CurveKernel, MatchesTheExtendedPathOnRandomModels) {
  const char* names[] = {"P-T1-Tt", "P-T1-T2", "P-Tn", "P-T2S"};
  constexpr int kTimes = 4096;
  constexpr int kModels = 10'000'000 / kTimes + 1;
  for (int structure = 0; structure < 4; ++structure) {
    SCOPED_TRACE(names[structure]);
    TRandom r(20261224 + structure);
    int64_t extended = 0;
    for (int k = 0; k < kModels; ++k) {
      long double span = 0;
      const TClosedModel model = RandomModel(r, structure, span);
      const std::vector<float> times = r.Times(kTimes, span);
      std::vector<float> fast(kTimes);
      extended += Evaluate(model, times, fast);
      const int64_t i = FirstDifference(fast, ExtendedCurve(model, times));
      ASSERT_EQ(i, -1) << "model " << k << " at t = " << times[i] << ": " << fast[i] << " against "
                       << ExtendedCurve(model, times)[i];
    }
    // The extended path is the exception (samples where the curve cancels to
    // almost nothing, as a P-T10 does near 0): a bound that is far too wide
    // would hide here.
    EXPECT_LT(extended, int64_t{kModels} * kTimes / 50);
  }
}

TEST_P(CurveKernel, MatchesTheExtendedPathAtTheEdges) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<float> times = {0,    1e-30f, 1e-7f, 0.5f, 1.2345f, 1.2346f, 2,
                                    1e3f, 1e6f,   3e38f, -1,   nan,     inf,     -inf};
  struct Row {
    const char* name;
    TClosedModel model;
  };
  const Row rows[] = {
      {"dead time on a sample", TPT1TtModel{2, 0.5L, 1.5L}},
      {"dead time between singles", TPT1TtModel{2, 1.23455L, 0.75L}},
      {"time constant of 0", TPT1TtModel{2, 0.5L, 0}},
      {"negative gain", TPT1TtModel{-3, 0, 2}},
      {"equal time constants", TPT1T2Model{1, 2, 2}},
      {"second time constant of 0", TPT1T2Model{1, 2, 0}},
      {"swapped time constants", TPT1T2Model{1.5L, 0.3L, 4}},
      {"P-T0", TPTnModel{2, 1, 0}},
      {"P-T10", TPTnModel{2, 0.1L, 10}},
      {"P-Tn time constant of 0", TPTnModel{2, 0, 3}},
      {"P-Tn order beyond the factorials", TPTnModel{2, 1, 13}},
      {"undamped", TPT2SModel{1, 0, 2}},
      {"growing", TPT2SModel{1, -0.1L, 2}},
      {"damping of 1", TPT2SModel{1, 1, 2}},
      {"damping above 1", TPT2SModel{1, 1.5L, 2}},
      {"P-T1-Tt gain of 0", TPT1TtModel{0, 0.5L, 1.5L}},
      {"P-T1-Tt gain of 0, negative time constant", TPT1TtModel{0, 0, -2}},
      {"P-T1-T2 gain of -0", TPT1T2Model{-0.0L, 2, 0.5L}},
      {"P-Tn gain of 0", TPTnModel{0, 1, 3}},
      {"P-T2S gain of -0, growing", TPT2SModel{-0.0L, -0.1L, 2}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<float> fast(times.size());
    Evaluate(row.model, times, fast);
    const std::vector<float> extended = ExtendedCurve(row.model, times);
    const int64_t i = FirstDifference(fast, extended);
    EXPECT_EQ(i, -1) << "at t = " << times[i] << ": " << fast[i] << " against " << extended[i];
  }
}

// The extended path skips the exponential and the cosine where the decay has
// made their term vanish; against the formula written out, the extended values
// agree to the last bit, with the gain 0 of a failed analysis, the tiny time
// constants of noise, a damping near 1 and frequencies far beyond the grid.
TEST(ModelResponse, ShortcutsGiveTheFormulaBitForBit) {
  const auto formulaTt = [](const TPT1TtModel& m, long double t) -> long double {
    if (t < m.DeadTime) return 0;
    if (m.T1 == 0) return std::numeric_limits<long double>::quiet_NaN();
    return m.Gain * (1 - std::exp(-(t - m.DeadTime) / m.T1));
  };
  const auto formula2S = [](const TPT2SModel& m, long double t) {
    const long double root = std::sqrt(1 - m.D * m.D);
    return m.Gain * (1 - std::exp(-m.D * m.W0 * t) / root *
                             std::cos(m.W0 * root * t - std::atan(m.D / root)));
  };
  const auto same = [](long double a, long double b) {
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, 10) == 0;
  };
  const TPT1TtModel tts[] = {{2, 0.5L, 1.5L},    {0, 19.5L, 0.0054L}, {-0.0L, 7.4L, 5.4e-4L},
                             {1.998L, 0, 1e-9L}, {3, 1, -2},          {1e300L, 0, 1e-3L}};
  const TPT2SModel oscillations[] = {
      {1.998L, 0.797L, 1.3e4L}, {0, 0.67L, 1.9e4L}, {1, 0.9999995L, 50},
      {1, 0.3L, 1e30L},         {1, -0.1L, 2},      {1, 1, 2},
      {2, 0.5L, 1e4000L}};
  TRandom r(7);
  for (int k = 0; k < 200'000; ++k) {
    // Exponents from about -20 to -10^8, and a few special times.
    const long double t =
        k < 6 ? std::array<long double, 6>{0, -1, 1e-30L, INFINITY, -INFINITY, NAN}[k]
              : r.Decades(-4, 4);
    for (const TPT1TtModel& m : tts)
      ASSERT_TRUE(same(ModelResponse(m, t), formulaTt(m, t))) << "t = " << t;
    for (const TPT2SModel& m : oscillations)
      ASSERT_TRUE(same(ModelResponse(m, t), formula2S(m, t))) << "t = " << t;
  }
}

}  // namespace
}  // namespace velmora
