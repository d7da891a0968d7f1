// A logged step with noise on its reading is set to its two levels; every
// other input stays as it was recorded.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "measurement/VelmoraNoisyStep.h"

namespace velmora {
namespace {

std::vector<float> Input(int n, int step, double level, double noise, double slope = 0) {
  std::mt19937 random(7);
  std::normal_distribution<double> draw(0, noise);
  std::vector<float> u;
  for (int i = 0; i < n; ++i)
    u.push_back(static_cast<float>((i >= step ? level + slope * (i - step) : 0) + draw(random)));
  return u;
}

TEST(NoisyStep, IsSetToItsLevels) {
  struct TCase {
    const char* Name;
    int Step;
  } const cases[] = {{"a sample before the step", 1}, {"a baseline", 50}, {"from its first", 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<float> u = Input(400, c.Step, 20, 1);
    double mean = 0;
    for (int i = c.Step; i < 400; ++i) mean += u[i];
    mean /= 400 - c.Step;
    ASSERT_TRUE(SettleNoisyStep(u.data(), 400));
    for (int i = 0; i < 400; ++i) ASSERT_EQ(u[i], i < c.Step ? 0 : static_cast<float>(mean)) << i;
    EXPECT_NEAR(mean, 20, 0.2);
  }
}

TEST(NoisyStep, LeavesEveryOtherInputAsItWas) {
  std::vector<float> prbs;
  for (int i = 0; i < 400; ++i) prbs.push_back((i / 7) % 3 == 1 ? 1.0f : -1.0f);
  std::vector<float> stepBack = Input(400, 10, 20, 0.5);
  for (int i = 300; i < 400; ++i) stepBack[i] -= 20;
  const std::vector<std::vector<float>> inputs = {
      Input(400, 10, 20, 0),           // exact already
      Input(400, 10, 20, 0.05, 0.01),  // a drift the noise does not explain
      stepBack,                        // a second step
      prbs,                            // no step at all
      Input(400, 10, 0, 1),            // only noise
  };
  for (size_t k = 0; k < inputs.size(); ++k) {
    std::vector<float> u = inputs[k];
    EXPECT_FALSE(SettleNoisyStep(u.data(), static_cast<int32_t>(u.size()))) << k;
    EXPECT_EQ(u, inputs[k]) << k;
  }
}

}  // namespace
}  // namespace velmora
