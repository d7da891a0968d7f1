// The steepest-slope search screens the centres in double precision; it must
// find exactly the slope and centre of the plain extended search, ties and
// values without a number included.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "identification/VelmoraMethodTools.h"

namespace velmora {
namespace {

// The search as written first: every centre in extended precision.
void PlainSearch(const std::vector<float>& y, long double dt, long double& sMax, int32_t& cMax) {
  const long double denominator = 12 * dt;
  sMax = -1;
  cMax = 2;
  for (int32_t c = 2; c <= static_cast<int32_t>(y.size()) - 3; ++c) {
    const long double s = std::fabs(static_cast<long double>(y[c - 2]) - 8.0L * y[c - 1] +
                                    8.0L * y[c + 1] - y[c + 2]) /
                          denominator;
    if (sMax <= s) {
      sMax = s;
      cMax = c;
    }
  }
}

void ExpectSameSearch(const std::vector<float>& y, long double dt) {
  long double sMax = 0, sPlain = 0;
  int32_t cMax = 0, cPlain = 0;
  ASSERT_TRUE(SteepestSlope(y.data(), static_cast<int32_t>(y.size()), dt, sMax, cMax));
  PlainSearch(y, dt, sPlain, cPlain);
  EXPECT_EQ(cMax, cPlain);
  EXPECT_EQ(std::memcmp(&sMax, &sPlain, 10), 0) << sMax << " against " << sPlain;
}

TEST(SteepestSlope, FindsWhatThePlainSearchFinds) {
  std::mt19937_64 engine(19);
  std::uniform_real_distribution<double> uniform(-1, 1);
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (int k = 0; k < 400; ++k) {
    SCOPED_TRACE(k);
    const int n = 5 + k * 7;
    std::vector<float> y(n);
    for (int i = 0; i < n; ++i) {
      const double x = i * 8.0 / n;
      switch (k % 8) {
        case 0:  // a lag with noise
          y[i] = static_cast<float>(2 * (1 - std::exp(-x)) + 0.01 * uniform(engine));
          break;
        case 1:  // a ramp: many equal slopes
          y[i] = static_cast<float>(i) * 0.25f;
          break;
        case 2:  // flat
          y[i] = 1.5f;
          break;
        case 3:  // steps of a coarse quantiser
          y[i] = std::round(static_cast<float>(40 * x)) / 40;
          break;
        case 4:  // magnitudes far apart
          y[i] = static_cast<float>(uniform(engine) * std::pow(10.0, 30 * uniform(engine)));
          break;
        case 5:  // a sample without value, an infinite one
          y[i] = i == n / 2 ? nan : (i == n / 3 ? inf : static_cast<float>(x * x));
          break;
        case 6:  // noise alone
          y[i] = static_cast<float>(uniform(engine));
          break;
        default:  // two equal steepest edges, from a float grid
          y[i] = static_cast<float>(std::floor(x) + (x - std::floor(x) > 0.5 ? 1 : 0));
      }
    }
    for (long double dt : {0.001L, 1.0L, -0.5L, 1e-4000L, 1e4100L, 1e-30L}) ExpectSameSearch(y, dt);
  }
}

}  // namespace
}  // namespace velmora
