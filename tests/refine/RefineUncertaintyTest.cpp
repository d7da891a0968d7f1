#include "refine/RefineUncertainty.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace velmora {
namespace {

// A straight line y = a + b x: the textbook standard errors of both
// coefficients, sigma^2 (1/n + mean^2 / Sxx) and sigma^2 / Sxx.
TEST(Interval95Test, StraightLineGivesTheTextbookErrors) {
  const int n = 50;
  std::mt19937 rng(1);
  std::normal_distribution<double> noise(0, 0.3);
  Eigen::MatrixXd jac(n, 3);
  Eigen::VectorXd residuals(n);
  double mean = 0;
  for (int i = 0; i < n; ++i) {
    jac(i, 0) = 1;
    jac(i, 1) = 0.1 * i;
    jac(i, 2) = 7;  // a column that is held: it must not count
    residuals[i] = noise(rng);
    mean += jac(i, 1) / n;
  }
  double sxx = 0;
  for (int i = 0; i < n; ++i) sxx += (jac(i, 1) - mean) * (jac(i, 1) - mean);
  const double sigma2 = residuals.squaredNorm() / (n - 2);
  const auto ci = Interval95(jac, residuals, {true, true, false});
  EXPECT_NEAR(ci[0], 1.96 * std::sqrt(sigma2 * (1.0 / n + mean * mean / sxx)), 1e-12);
  EXPECT_NEAR(ci[1], 1.96 * std::sqrt(sigma2 / sxx), 1e-12);
  EXPECT_EQ(ci[2], 0);

  jac.col(1) = 2 * jac.col(0);  // the data cannot tell the two apart
  const auto singular = Interval95(jac, residuals, {true, true, false});
  EXPECT_TRUE(std::isnan(singular[0]) && std::isnan(singular[1]));
}

TEST(ResidualWhitenessTest, WhiteNoiseStaysInsideColouredLeaves) {
  std::mt19937 rng(2);
  std::normal_distribution<double> noise(0, 1);
  std::vector<double> white(2000), coloured(2000);
  double state = 0;
  for (size_t i = 0; i < white.size(); ++i) {
    white[i] = noise(rng);
    state = 0.6 * state + white[i];
    coloured[i] = state;
  }
  const TWhiteness w = ResidualWhiteness(white);
  EXPECT_EQ(w.Lags.size(), static_cast<size_t>(kWhitenessLags));
  EXPECT_NEAR(w.Band, 2.576 / std::sqrt(2000.0), 1e-12);
  EXPECT_TRUE(w.White());
  const TWhiteness c = ResidualWhiteness(coloured);
  EXPECT_NEAR(c.Lags[0], 0.6, 0.05);  // an AR(1) process: r(k) = 0.6^k
  EXPECT_NEAR(c.Lags[1], 0.36, 0.05);
  EXPECT_FALSE(c.White());
  EXPECT_EQ(ResidualWhiteness(std::vector<double>(5, 0.0)).Lags.size(), 4u);
}

}  // namespace
}  // namespace velmora
