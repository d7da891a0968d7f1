#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "control/VelmoraPlant.h"

namespace velmora::test {
namespace {

struct THalfRuleCase {
  const char* Name;
  std::vector<double> Lags;
  double L;
  double T, Le;       // first order
  double T1, T2, L2;  // second order; T2 = 0: none
};

TEST(HalfRule, LagsReduceByHalfTheLargestNeglectedLag) {
  const std::vector<THalfRuleCase> cases = {
      {"one lag stays as it is", {4}, 1, 4, 1, 0, 0, 0},
      {"P-T2-Tt", {5, 2}, 1, 6, 2, 5, 2, 1},
      {"lags in any order", {1, 5, 2}, 0.5, 6, 2.5, 5, 2.5, 1},
      {"P-T4 with equal lags", {2, 2, 2, 2}, 0, 3, 5, 2, 3, 3},
      {"zero lags are dropped", {0, 3, 0}, 2, 3, 2, 0, 0, 0},
      {"pure dead time", {}, 3, 0, 3, 0, 0, 0},
  };
  for (const THalfRuleCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto plant = LagPlant(2, c.Lags, c.L);
    ASSERT_TRUE(plant);
    EXPECT_FALSE(plant->FirstOrder.Integrating);
    EXPECT_EQ(plant->FirstOrder.K, 2);
    EXPECT_DOUBLE_EQ(plant->FirstOrder.T, c.T);
    EXPECT_DOUBLE_EQ(plant->FirstOrder.L, c.Le);
    EXPECT_EQ(plant->SecondOrder.has_value(), c.T2 > 0);
    if (plant->SecondOrder) {
      EXPECT_DOUBLE_EQ(plant->SecondOrder->T1, c.T1);
      EXPECT_DOUBLE_EQ(plant->SecondOrder->T2, c.T2);
      EXPECT_DOUBLE_EQ(plant->SecondOrder->L, c.L2);
    }
  }
}

TEST(HalfRule, TheTransferFunctionIsTheProductOfTheLags) {
  const auto plant = LagPlant(3, {2, 5}, 0.7);
  ASSERT_TRUE(plant);
  EXPECT_EQ(plant->Transfer.Num, (std::vector<double>{3}));
  EXPECT_EQ(plant->Transfer.Den, (std::vector<double>{1, 7, 10}));
  EXPECT_EQ(plant->Transfer.DeadTime, 0.7);
  EXPECT_TRUE(IsValidTransfer(plant->Transfer));
}

TEST(HalfRule, WithoutSelfRegulationTheIntegratorIsTheDominantLag) {
  // I-T1-Tt: KI e^(-s) / (s (1 + 2 s)): the lag goes half into the dead time.
  const auto plant = IntegratingPlant(0.4, {2}, 1);
  ASSERT_TRUE(plant);
  EXPECT_TRUE(plant->FirstOrder.Integrating);
  EXPECT_EQ(plant->FirstOrder.K, 0.4);
  EXPECT_DOUBLE_EQ(plant->FirstOrder.L, 2);
  ASSERT_TRUE(plant->SecondOrder);
  EXPECT_TRUE(plant->SecondOrder->Integrating);
  EXPECT_DOUBLE_EQ(plant->SecondOrder->T2, 2);
  EXPECT_DOUBLE_EQ(plant->SecondOrder->L, 1);
  EXPECT_EQ(plant->Transfer.Den, (std::vector<double>{0, 1, 2}));
  // Two lags: the smaller one goes into the dead time whole.
  const auto two = IntegratingPlant(0.4, {1, 3}, 0);
  ASSERT_TRUE(two);
  EXPECT_DOUBLE_EQ(two->FirstOrder.L, 2.5);
  EXPECT_DOUBLE_EQ(two->SecondOrder->T2, 3.5);
  EXPECT_DOUBLE_EQ(two->SecondOrder->L, 0.5);
}

TEST(HalfRule, AnOscillatingPairIsDescribedByItsPoleMagnitude) {
  // D < 1: two lags of 1/w0 = 2, so T = 3 and L = 0.5 + 1.
  const auto oscillating = OscillatingPlant(1.5, 0.3, 0.5, 0.5);
  ASSERT_TRUE(oscillating);
  EXPECT_DOUBLE_EQ(oscillating->FirstOrder.T, 3);
  EXPECT_DOUBLE_EQ(oscillating->FirstOrder.L, 1.5);
  EXPECT_DOUBLE_EQ(oscillating->SecondOrder->T1, 2);
  EXPECT_DOUBLE_EQ(oscillating->SecondOrder->T2, 2);
  // The plant itself keeps its damping: 1 + 2 D/w0 s + s^2/w0^2.
  const std::vector<double>& den = oscillating->Transfer.Den;
  ASSERT_EQ(den.size(), 3u);
  EXPECT_DOUBLE_EQ(den[1], 1.2);
  EXPECT_DOUBLE_EQ(den[2], 4);
  // D >= 1 has the real lags (D +- sqrt(D^2 - 1))/w0 = 4 and 1 for D = 1.25, w0 = 0.5.
  const auto damped = OscillatingPlant(1.5, 1.25, 0.5, 0);
  ASSERT_TRUE(damped);
  EXPECT_DOUBLE_EQ(damped->FirstOrder.T, 4.5);
  EXPECT_DOUBLE_EQ(damped->FirstOrder.L, 0.5);
  // Both meet at D = 1.
  const auto critical = OscillatingPlant(1, 1, 0.5, 0);
  const auto below = OscillatingPlant(1, 1 - 1e-12, 0.5, 0);
  EXPECT_NEAR(critical->FirstOrder.T, below->FirstOrder.T, 1e-5);
  EXPECT_NEAR(critical->FirstOrder.L, below->FirstOrder.L, 1e-5);
}

TEST(HalfRule, TangentConstructionIsReadDirectly) {
  const TFirstOrder m = TangentDescription(2, 0.8, 6);
  EXPECT_EQ(m.K, 2);
  EXPECT_EQ(m.T, 6);
  EXPECT_EQ(m.L, 0.8);
  EXPECT_FALSE(m.Integrating);
}

TEST(HalfRule, UnusableParametersGiveNoPlant) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(LagPlant(1, {-1}, 0));
  EXPECT_FALSE(LagPlant(1, {nan}, 0));
  EXPECT_FALSE(LagPlant(1, {2}, -0.1));
  EXPECT_FALSE(LagPlant(inf, {2}, 0));
  EXPECT_FALSE(IntegratingPlant(1, {2}, nan));
  EXPECT_FALSE(OscillatingPlant(1, -0.1, 1, 0));
  EXPECT_FALSE(OscillatingPlant(1, 0.5, 0, 0));
  EXPECT_FALSE(OscillatingPlant(1, 0.5, inf, 0));
}

TEST(HalfRule, TransferValidity) {
  EXPECT_TRUE(IsValidTransfer({{1, 2}, {1, 3}, 0}));
  EXPECT_FALSE(IsValidTransfer({{1, 2, 3}, {1, 3}, 0}));  // improper
  EXPECT_FALSE(IsValidTransfer({{1}, {1, 0}, 0}));        // highest coefficient 0
  EXPECT_FALSE(IsValidTransfer({{1}, {}, 0}));
  EXPECT_FALSE(IsValidTransfer({{1}, {1, 2}, -1}));
  EXPECT_FALSE(IsValidTransfer({{std::numeric_limits<double>::quiet_NaN()}, {1, 2}, 0}));
}

}  // namespace
}  // namespace velmora::test
