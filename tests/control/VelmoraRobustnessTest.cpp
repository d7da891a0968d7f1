#include <cmath>
#include <complex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "control/VelmoraRobustness.h"

namespace velmora::test {
namespace {

using Complex = std::complex<double>;

// The loop written out factor by factor: K e^(-j w L) / (jw)^i prod (1 + j w T)
// or the oscillating pair, and the controller with its derivative filter.
struct TBrutePlant {
  double K;
  std::vector<double> Lags;
  double L;
  bool Integrating = false;
  double D = 0, W0 = 0;  // an oscillating pair when W0 > 0
};

Complex BruteLoop(const TBrutePlant& p, const TController& c, double w) {
  const Complex jw(0, w);
  Complex g = p.K * std::exp(-jw * p.L);
  for (double t : p.Lags) g /= 1.0 + jw * t;
  if (p.Integrating) g /= jw;
  if (p.W0 > 0) g /= 1.0 + 2.0 * p.D / p.W0 * jw + jw * jw / (p.W0 * p.W0);
  Complex k = 1;
  if (c.Type != TControllerType::kP) k += 1.0 / (c.Tn * jw);
  if (c.Type == TControllerType::kPID) k += c.Tv * jw / (1.0 + c.Tv / 10 * jw);
  return c.Kp * k * g;
}

struct TBruteMargins {
  double Ms = 0;
  std::optional<double> GainMargin, PhaseCrossover, PhaseMargin, GainCrossover;
};

// Four million log-spaced frequencies; every crossing is taken at its nearer
// grid point.
TBruteMargins BruteSweep(const TBrutePlant& p, const TController& c) {
  TBruteMargins m;
  const int n = 4000000;
  const double lo = std::log(1e-4), hi = std::log(1e3);
  Complex prev = BruteLoop(p, c, std::exp(lo));
  for (int i = 1; i < n; ++i) {
    const double w = std::exp(lo + (hi - lo) * i / (n - 1));
    const Complex l = BruteLoop(p, c, w);
    m.Ms = std::max(m.Ms, 1 / std::abs(1.0 + l));
    if ((std::abs(prev) - 1) * (std::abs(l) - 1) <= 0) {
      double pm = std::arg(l) * 180 / M_PI + 180;
      if (pm > 180) pm -= 360;
      if (!m.PhaseMargin || pm < *m.PhaseMargin) {
        m.PhaseMargin = pm;
        m.GainCrossover = w;
      }
    }
    if (prev.imag() * l.imag() < 0 && l.real() < 0 && -l.real() < 1 &&
        (!m.GainMargin || 1 / -l.real() < *m.GainMargin)) {
      m.GainMargin = 1 / -l.real();
      m.PhaseCrossover = w;
    }
    prev = l;
  }
  return m;
}

struct TMarginCase {
  const char* Name;
  TBrutePlant Brute;
  TPlant Plant;
  TController Controller;
};

void ExpectNearRel(std::optional<double> a, std::optional<double> b, double rel, const char* what) {
  ASSERT_EQ(a.has_value(), b.has_value()) << what;
  if (a) {
    EXPECT_NEAR(*a, *b, rel * std::abs(*b)) << what;
  }
}

TEST(Robustness, MsAndMarginsMatchABruteForceSweep) {
  const std::vector<TMarginCase> cases = {
      {"P-T1-Tt, PI", {2, {5}, 1}, *LagPlant(2, {5}, 1), {TControllerType::kPI, 1.25, 5, 0}},
      {"P-T3-Tt, PID",
       {1, {4, 2, 1}, 0.5},
       *LagPlant(1, {4, 2, 1}, 0.5),
       {TControllerType::kPID, 3, 4, 1}},
      {"I-T1-Tt, PI",
       {0.2, {2}, 1, true},
       *IntegratingPlant(0.2, {2}, 1),
       {TControllerType::kPI, 1.25, 16, 0}},
      {"P-T2S-Tt, PI",
       {1.5, {}, 0.5, false, 0.3, 0.5},
       *OscillatingPlant(1.5, 0.3, 0.5, 0.5),
       {TControllerType::kPI, 0.3, 3, 0}},
      {"P-T2 without dead time, P: no phase crossover",
       {1, {2, 1}, 0},
       *LagPlant(1, {2, 1}, 0),
       {TControllerType::kP, 5, 0, 0}},
  };
  for (const TMarginCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TRobustness r = AnalyseLoop(c.Plant.Transfer, c.Controller);
    ASSERT_TRUE(r.Stable);
    const TBruteMargins b = BruteSweep(c.Brute, c.Controller);
    EXPECT_NEAR(r.Ms, b.Ms, 1e-6 * b.Ms);
    ExpectNearRel(r.GainMargin, b.GainMargin, 1e-4, "gain margin");
    ExpectNearRel(r.PhaseCrossover, b.PhaseCrossover, 1e-5, "phase crossover");
    ExpectNearRel(r.PhaseMargin, b.PhaseMargin, 1e-4, "phase margin");
    ExpectNearRel(r.GainCrossover, b.GainCrossover, 1e-5, "gain crossover");
  }
}

// The ultimate gain of K e^(-L s)/(1 + T s): where atan(w T) + w L = pi.
double UltimateGain(double K, double T, double L) {
  double lo = 0, hi = M_PI / L;
  for (int i = 0; i < 200; ++i) {
    const double w = (lo + hi) / 2;
    (std::atan(w * T) + w * L < M_PI ? lo : hi) = w;
  }
  return std::sqrt(1 + lo * T * lo * T) / K;
}

struct TStabilityCase {
  const char* Name;
  TPlantTransfer Plant;
  TController Controller;
  bool Stable;
};

TEST(Robustness, StabilityIsCountedOnTheWholeLoop) {
  const double ku = UltimateGain(1, 1, 1);
  const TPlantTransfer fopdt = LagPlant(1, {1}, 1)->Transfer;
  const std::vector<TStabilityCase> cases = {
      {"just below the ultimate gain", fopdt, {TControllerType::kP, 0.98 * ku, 0, 0}, true},
      {"just above the ultimate gain", fopdt, {TControllerType::kP, 1.02 * ku, 0, 0}, false},
      {"an unstable plant held by P", {{1}, {-1, 1}, 0}, {TControllerType::kP, 2, 0, 0}, true},
      {"an unstable plant too weakly held",
       {{1}, {-1, 1}, 0},
       {TControllerType::kP, 0.5, 0, 0},
       false},
      {"PI on an integrator", {{1}, {0, 1}, 0}, {TControllerType::kPI, 2, 1, 0}, true},
      {"PI on an integrator with a long dead time",
       {{1}, {0, 1}, 2},
       {TControllerType::kPI, 2, 1, 0},
       false},
      {"P on a double integrator oscillates forever",
       {{1}, {0, 0, 1}, 0},
       {TControllerType::kP, 1, 0, 0},
       false},
      {"PID on a double integrator", {{1}, {0, 0, 1}, 0}, {TControllerType::kPID, 1, 4, 2}, true},
      {"an undamped pair held by PID", {{1}, {1, 0, 1}, 0}, {TControllerType::kPID, 1, 2, 1}, true},
      {"a direct path around the dead time as strong as the loop",
       {{1, 2}, {1, 1}, 1},
       {TControllerType::kP, 1, 0, 0},
       false},
  };
  for (const TStabilityCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TRobustness r = AnalyseLoop(c.Plant, c.Controller);
    EXPECT_EQ(r.Stable, c.Stable);
    if (!r.Stable) {
      EXPECT_FALSE(r.GainMargin || r.PhaseMargin);
      EXPECT_EQ(r.Ms, 0);
    }
  }
}

TEST(Robustness, SimcPiOnAPT2TtPlantIsRobust) {
  // K 1.6, lags 6 and 2.5, L 1.2 (T = 7.25, L = 2.45 by the half rule).
  const TPlant plant = *LagPlant(1.6, {6, 2.5}, 1.2);
  const TTuning t = Tune(TTuningRule::kSimc, TControllerType::kPI, plant);
  ASSERT_TRUE(t.Controller) << t.Refusal;
  const TRobustness r = AnalyseLoop(plant.Transfer, *t.Controller);
  ASSERT_TRUE(r.Stable);
  EXPECT_LT(r.Ms, 2);
  EXPECT_GT(r.Ms, 1);
  ASSERT_TRUE(r.PhaseMargin && r.GainMargin);
  EXPECT_GT(*r.PhaseMargin, 45);
  EXPECT_GT(*r.GainMargin, 2);
}

TEST(Robustness, SimcPiWithTEqualTo2LHasItsClosedFormMargins) {
  // Tn = T cancels the lag: L(s) = e^(-L s)/(2 L s). |L| = 1 at w = 1/(2 L),
  // PM = 90 deg - 1/2 rad = 61.35 deg; the phase is -180 deg at w L = pi/2,
  // where |L| = 1/pi. On any time scale, and wherever the sweep's points fall.
  for (const double L : {0.5, 1.0, 0.37, 3.0, 1e-3, 250.0}) {
    SCOPED_TRACE(L);
    const TPlant plant = *LagPlant(1.3, {2 * L}, L);
    const TController c = *Tune(TTuningRule::kSimc, TControllerType::kPI, plant).Controller;
    const TRobustness r = AnalyseLoop(plant.Transfer, c);
    ASSERT_TRUE(r.Stable);
    ASSERT_TRUE(r.PhaseMargin && r.GainMargin);
    EXPECT_NEAR(*r.PhaseMargin, 90 - 90 / M_PI, 1e-6);
    EXPECT_NEAR(*r.GainMargin, M_PI, 1e-6);
    EXPECT_NEAR(*r.GainCrossover * L, 0.5, 1e-9);
    EXPECT_NEAR(*r.PhaseCrossover * L, M_PI / 2, 1e-9);
    // Ms of S = 1/(1 + e^(-j x)/(2 j x)) by a dense scan of x = w L.
    double ms = 0;
    for (double x = 0.01; x < 20; x += 1e-5)
      ms = std::max(ms, 1 / std::abs(1.0 + std::exp(Complex(0, -x)) / Complex(0, 2 * x)));
    EXPECT_NEAR(r.Ms, ms, 1e-6 * ms);
  }
}

TEST(Robustness, MarginsOfAVerySlowSimcLoopAndMsAtLeastOne) {
  // tc = 1e6: a loop of an integrator with crossover at about 1e-6.
  const TPlant plant = *LagPlant(1, {1}, 0.5);
  const TController slow = *Tune(TTuningRule::kSimc, TControllerType::kPI, plant, 1e6).Controller;
  const TRobustness r = AnalyseLoop(plant.Transfer, slow);
  ASSERT_TRUE(r.Stable && r.PhaseMargin);
  EXPECT_NEAR(*r.PhaseMargin, 90, 1e-3);
  EXPECT_NEAR(r.Ms, 1, 1e-5);
  EXPECT_GE(r.Ms, 1);
  // Without dead time and a fast tc, |S| rises to 1 only at high frequency.
  const TController fast =
      *Tune(TTuningRule::kSimc, TControllerType::kPI, *LagPlant(1, {1}, 0), 0.1).Controller;
  const TRobustness f = AnalyseLoop(LagPlant(1, {1}, 0)->Transfer, fast);
  ASSERT_TRUE(f.Stable);
  EXPECT_EQ(f.Ms, 1);
}

}  // namespace
}  // namespace velmora::test
