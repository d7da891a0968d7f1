// Step responses of the classic lags against their closed forms on coarse and
// fine grids. The largest error relative to the gain is printed for each.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>

#include "SimulFixtures.h"

namespace orb {
namespace {

constexpr long double kGain = 1.7L;

struct TLagCase {
  const char* Name;
  TTransferModel Model;
  long double Duration;
  std::function<long double(long double)> Response;  // for the gain 1
};

long double Pt1(long double t, long double t1) {
  return 1 - std::exp(-t / t1);
}

long double Pt2Equal(long double t, long double t1) {
  return 1 - (1 + t / t1) * std::exp(-t / t1);
}

long double Pt3Equal(long double t, long double t1) {
  const long double x = t / t1;
  return 1 - (1 + x + x * x / 2) * std::exp(-x);
}

// Distinct time constants: 1 - sum of T_i^(n-1) e^(-t/T_i) / prod (T_i - T_j).
long double DistinctLags(long double t, std::initializer_list<long double> constants) {
  long double sum = 0;
  for (long double ti : constants) {
    long double term = std::exp(-t / ti);
    for (long double tj : constants) {
      if (tj != ti) term *= ti / (ti - tj);
    }
    sum += term;
  }
  return 1 - sum;
}

long double Pt2s(long double t, long double t0, long double damping) {
  const long double root = std::sqrt(1 - damping * damping);
  const long double w = root / t0;
  return 1 - std::exp(-damping * t / t0) * (std::cos(w * t) + damping / root * std::sin(w * t));
}

std::vector<TLagCase> Cases() {
  using test::Model;
  return {
      {"P-T1", Model({kGain}, {1, 2}), 20, [](long double t) { return Pt1(t, 2); }},
      {"P-T2 equal", Model({kGain}, {1, 2, 1}), 20, [](long double t) { return Pt2Equal(t, 1); }},
      {"P-T2 unequal", Model({kGain}, {1, 4, 3}), 40,
       [](long double t) {
         return DistinctLags(t, {1, 3});
       }},
      {"P-T3 equal", Model({kGain}, {1, 3, 3, 1}), 30,
       [](long double t) { return Pt3Equal(t, 1); }},
      {"P-T3 unequal", Model({kGain}, {1, 8, 17, 10}), 80,
       [](long double t) {
         return DistinctLags(t, {1, 2, 5});
       }},
      {"P-T2S D=0.2", Model({kGain}, {1, 0.4L, 1}), 50,
       [](long double t) { return Pt2s(t, 1, 0.2L); }},
  };
}

long double LargestRelativeError(const TLagCase& lag, int32_t n) {
  TSingleList time;
  TSingleList output;
  bool overflow = true;
  EXPECT_EQ(SimulateModel(lag.Model, n, time, lag.Duration, output, overflow),
            TSimulResult::kCompleted);
  EXPECT_EQ(output.Count(), n);
  const long double step = lag.Duration / (n - 1);
  long double largest = 0;
  for (int32_t i = 0; i < output.Count(); ++i) {
    const long double error = std::fabs(output[i] - kGain * lag.Response(i * step)) / kGain;
    largest = std::fmax(largest, error);
  }
  return largest;
}

TEST(SimulationAccuracyTest, LagsMatchTheirClosedForms) {
  for (const TLagCase& lag : Cases()) {
    for (int32_t n : {1000, 10000, 100000}) {
      const long double error = LargestRelativeError(lag, n);
      std::printf("%-14s N = %6d  largest error / K = %.3Le\n", lag.Name, n, error);
      EXPECT_LT(error, 5e-7L) << lag.Name << " N = " << n;
    }
  }
}

}  // namespace
}  // namespace orb
