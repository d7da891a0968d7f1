#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "control/EulerLoop.h"
#include "control/VelmoraClosedLoop.h"

namespace velmora::test {
namespace {

TLoopResponse Simulate(const TPlant& plant, const TController& c) {
  return SimulateLoop(plant.Transfer, c, AnalyseLoop(plant.Transfer, c));
}

struct TEulerCase {
  const char* Name;
  TEulerPlant Plant;
  TController Controller;
};

TEST(ClosedLoop, MatchesAFinelySteppedEulerSimulation) {
  const std::vector<TEulerCase> cases = {
      // P-T1-Tt with SIMC's PI: Kp = 5/(2 (1 + 1)), Tn = min(5, 8).
      {"P-T1-Tt, PI", {2, {5}, 1}, {TControllerType::kPI, 1.25, 5, 0}},
      {"P-T1-Tt, PID", {2, {5}, 1}, {TControllerType::kPID, 2, 2.5, 0.5}},
      {"P-T1-Tt, P", {2, {5}, 1}, {TControllerType::kP, 1.5, 0, 0}},
      {"P-T2 without dead time, PID", {1, {3, 1}, 0}, {TControllerType::kPID, 4, 3, 0.6}},
      {"P-T3-Tt, PI", {1, {2, 1, 0.5}, 0.3}, {TControllerType::kPI, 1.2, 3, 0}},
      // I-T1-Tt with SIMC's PI (L = 1 + 2/2, tc = L): Kp = 1/(0.5 * 4), Tn = 16.
      {"I-T1-Tt, PI", {0.5, {2}, 1, true}, {TControllerType::kPI, 0.5, 16, 0}},
      {"I-T1-Tt, PID", {0.5, {2}, 1, true}, {TControllerType::kPID, 1.25, 10, 1.6}},
  };
  const double h = 1e-4;
  for (const TEulerCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto& p = c.Plant;
    const TPlant plant =
        p.Integrating ? *IntegratingPlant(p.K, p.Lags, p.L) : *LagPlant(p.K, p.Lags, p.L);
    const TLoopResponse r = Simulate(plant, c.Controller);
    ASSERT_GT(r.Output.size(), 100u);
    ASSERT_TRUE(r.SettlingTime && r.InputPeak && r.InputVariation);
    const double end = r.Time.back();
    std::vector<double> u;
    const std::vector<double> euler = EulerLoop(p, c.Controller, h, end, r.LoadStart, &u);
    double worst = 0, peak = 0, worstU = 0, peakU = 0, variation = 0;
    for (size_t i = 0; i < r.Output.size(); ++i) {
      const size_t k = static_cast<size_t>(std::lround(r.Time[i] / h));
      if (k >= euler.size()) break;
      worst = std::max(worst, std::abs(r.Output[i] - euler[k]));
      peak = std::max(peak, std::abs(euler[k]));
      worstU = std::max(worstU, std::abs(r.Input[i] - u[k]));
      if (r.Time[i] >= r.LoadStart) continue;
      peakU = std::max(peakU, std::abs(u[k]));
      variation +=
          std::abs(u[k] - (i > 0 ? u[static_cast<size_t>(std::lround(r.Time[i - 1] / h))] : 0));
    }
    EXPECT_LT(worst, 3e-4 * peak) << "largest difference " << worst;
    EXPECT_LT(worstU, 2e-3 * peakU) << "largest difference of u " << worstU;
    EXPECT_NEAR(*r.InputPeak, peakU, 1e-3 * peakU);
    EXPECT_NEAR(*r.InputVariation, variation, 1e-3 * variation);
    EXPECT_GT(r.LoadStart, 0);
    EXPECT_LT(r.LoadStart, end);
  }
}

TEST(ClosedLoop, ASlowIntegralTailIsWaitedFor) {
  // 1/(1 + s) with Kp 10, Tn 1000: the characteristic polynomial
  // 1000 s^2 + 11000 s + 10 has a root at about -1/1100, so y creeps into its
  // band long after the fast response. y = 1 + A1 e^(s1 t) + A2 e^(s2 t).
  const TController c{TControllerType::kPI, 10, 1000, 0};
  const TLoopResponse r = Simulate(*LagPlant(1, {1}, 0), c);
  ASSERT_TRUE(r.SettlingTime);
  const double root = std::sqrt(11000.0 * 11000 - 4 * 1000 * 10);
  const double s1 = (-11000 + root) / 2000, s2 = (-11000 - root) / 2000;
  // Residues of 10 (1000 s + 1) / (1000 s (s - s1)(s - s2)) at s1 and s2.
  const double a1 = 10 * (1000 * s1 + 1) / (1000 * s1 * (s1 - s2));
  const double a2 = 10 * (1000 * s2 + 1) / (1000 * s2 * (s2 - s1));
  const auto y = [&](double t) { return 1 + a1 * std::exp(s1 * t) + a2 * std::exp(s2 * t); };
  // The last entry into the 2 % band: on the slow mode alone.
  const double settled = std::log(0.02 / -a1) / s1;
  EXPECT_NEAR(y(settled), 0.98, 1e-6);
  EXPECT_NEAR(*r.SettlingTime, settled, 1e-3 * settled);
}

TEST(ClosedLoop, FirstOrderLoopWithPControllerMatchesItsClosedForm) {
  // K/(1 + T s) with Kp: y = y_inf (1 - e^(-t/Tc)), Tc = T/(1 + K Kp); no
  // overshoot, settled after Tc ln 50, IAE y_inf Tc. The load response has the
  // same lag and ends at K/(1 + K Kp).
  const double K = 2, T = 3, Kp = 1.5;
  const double tc = T / (1 + K * Kp), setpoint = K * Kp / (1 + K * Kp), load = K / (1 + K * Kp);
  const TLoopResponse r = Simulate(*LagPlant(K, {T}, 0), {TControllerType::kP, Kp, 0, 0});
  ASSERT_TRUE(r.Overshoot && r.SettlingTime && r.IaeSetpoint && r.IaeLoad);
  EXPECT_NEAR(*r.Overshoot, 0, 1e-9);
  EXPECT_NEAR(*r.SettlingTime, tc * std::log(50.0), 1e-3 * tc);
  EXPECT_NEAR(*r.IaeSetpoint, setpoint * tc, 1e-4 * setpoint * tc);
  EXPECT_NEAR(*r.IaeLoad, load * tc, 1e-4 * load * tc);
  EXPECT_NEAR(r.LoadStart, *r.SettlingTime, r.Step);
  for (size_t i = 0; i < r.Output.size(); i += 97) {
    const double t = r.Time[i];
    double y = setpoint * (1 - std::exp(-t / tc));
    if (t >= r.LoadStart) y += load * (1 - std::exp(-(t - r.LoadStart) / tc));
    EXPECT_NEAR(r.Output[i], y, 1e-9) << "t = " << t;
  }
}

TEST(ClosedLoop, TheTimeUnitDoesNotMatter) {
  // One loop in microseconds, seconds and days: the same curve on its own scale.
  const TController c{TControllerType::kPID, 2.08, 1, 0.16};
  const TLoopResponse base = Simulate(*LagPlant(3, {1, 0.2}, 0.1), c);
  ASSERT_TRUE(base.Overshoot && base.SettlingTime && base.IaeLoad);
  for (double scale : {1e-6, 1e6}) {
    SCOPED_TRACE(scale);
    const TController scaled{c.Type, c.Kp, c.Tn * scale, c.Tv * scale};
    const TLoopResponse r = Simulate(*LagPlant(3, {scale, 0.2 * scale}, 0.1 * scale), scaled);
    ASSERT_TRUE(r.Overshoot && r.SettlingTime && r.IaeLoad);
    EXPECT_NEAR(*r.Overshoot, *base.Overshoot, 1e-6);
    EXPECT_NEAR(*r.SettlingTime / scale, *base.SettlingTime, 1e-6);
    EXPECT_NEAR(*r.IaeLoad / scale, *base.IaeLoad, 1e-6);
    ASSERT_EQ(r.Output.size(), base.Output.size());
    for (size_t i = 0; i < r.Output.size(); ++i) ASSERT_NEAR(r.Output[i], base.Output[i], 1e-7);
  }
}

TEST(ClosedLoop, DeadTimeIsWholeStepsAndTheResponseWaitsForIt) {
  const TLoopResponse r = Simulate(*LagPlant(1, {2}, 1.3), {TControllerType::kPI, 0.8, 2, 0});
  const double steps = 1.3 / r.Step;
  EXPECT_NEAR(steps, std::round(steps), 1e-9);
  for (size_t i = 0; r.Time[i] <= 1.3 - r.Step / 2; ++i) EXPECT_EQ(r.Output[i], 0) << i;
  EXPECT_GT(r.Output[static_cast<size_t>(std::round(steps)) + 1], 0);
}

TEST(ClosedLoop, OvershootOfAnOscillatingLoop) {
  // K/(s (1 + s)) with P = 1: s^2 + s + 1, damping 0.5, overshoot e^(-pi/sqrt(3)).
  const TLoopResponse r = Simulate(*IntegratingPlant(1, {1}, 0), {TControllerType::kP, 1, 0, 0});
  ASSERT_TRUE(r.Overshoot);
  EXPECT_NEAR(*r.Overshoot, 100 * std::exp(-M_PI / std::sqrt(3.0)), 0.05);
}

TEST(ClosedLoop, AnUnstableLoopGetsABoundedCurveAndNoMeasures) {
  // Twice the ultimate gain of e^(-s)/(1 + s).
  const TLoopResponse r = Simulate(*LagPlant(1, {1}, 1), {TControllerType::kP, 4.5, 0, 0});
  EXPECT_FALSE(r.Overshoot || r.SettlingTime || r.IaeSetpoint || r.IaeLoad);
  ASSERT_FALSE(r.Output.empty());
  for (double y : r.Output) ASSERT_TRUE(std::isfinite(y) && std::abs(y) <= 1e4);
  EXPECT_EQ(r.Time.size(), r.Output.size());
}

}  // namespace
}  // namespace velmora::test
