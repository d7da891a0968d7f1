#include "simulation/OrbSimul.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "SimulFixtures.h"
#include "SimulReference.h"

namespace orb {
namespace {

using test::Model;
using test::TCollectingSink;
using test::Values;

struct TRun {
  TSimulResult Result;
  std::vector<float> Time;
  std::vector<float> Output;
  bool Overflow;
};

TRun Simulate(const TTransferModel& model, int32_t n, long double duration) {
  TSingleList time;
  TSingleList output;
  bool overflow = false;
  const TSimulResult result = SimulateModel(model, n, time, duration, output, overflow);
  return {result, Values(time), Values(output), overflow};
}

TEST(BuildStateSpaceTest, ControllableCanonicalFormWithDirectFeedthrough) {
  TMatrix a;
  TVector b;
  TVector c;
  long double d = 0;
  const TTransferModel model = Model({1, 2, 3}, {2, 4, 8});
  BuildStateSpace(2, 2, model.Den, model.Num, a, b, c, d);
  EXPECT_EQ(a(1, 1), 0);
  EXPECT_EQ(a(1, 2), 1);
  EXPECT_EQ(a(2, 1), -0.25L);
  EXPECT_EQ(a(2, 2), -0.5L);
  EXPECT_EQ(b[1], 0);
  EXPECT_EQ(b[2], 1);
  EXPECT_EQ(c[1], 0.125L - 0.375L * 0.25L);
  EXPECT_EQ(c[2], 0.25L - 0.375L * 0.5L);
  EXPECT_EQ(d, 0.375L);

  // Coefficients above the degrees are ignored.
  TTransferModel lower = Model({5, 7}, {1, 3, 2});
  lower.Num[2] = 99;
  lower.Den[3] = 99;
  BuildStateSpace(2, 1, lower.Den, lower.Num, a, b, c, d);
  EXPECT_EQ(c[1], 2.5L);
  EXPECT_EQ(c[2], 3.5L);
  EXPECT_EQ(d, 0);
}

TEST(CalcTransitionMatricesTest, ZeroMatrixGivesIdentityAndStep) {
  TMatrix a;
  TMatrix phi;
  TMatrix psi;
  CalcTransitionMatrices(a, 3, 0.25L, 1e-10L, 20, phi, psi);
  for (int32_t i = 1; i <= 3; ++i) {
    for (int32_t j = 1; j <= 3; ++j) {
      EXPECT_EQ(phi(i, j), i == j ? 1 : 0);
      EXPECT_EQ(psi(i, j), i == j ? 0.25L : 0);
      EXPECT_EQ(a(i, j), 0);
    }
  }
}

TEST(CalcTransitionMatricesTest, LargeStepIsHalvedAndDoubledBack) {
  // ||A|| T = 20 needs five halvings; A is badly scaled so balancing acts too.
  TMatrix a;
  a(1, 1) = -1;
  a(1, 2) = 1e-4L;
  a(2, 2) = -2;
  const TMatrix original = a;
  TMatrix phi;
  TMatrix psi;
  CalcTransitionMatrices(a, 2, 10, 1e-10L, 20, phi, psi);
  const long double e1 = std::exp(-10.0L);
  const long double e2 = std::exp(-20.0L);
  EXPECT_NEAR(phi(1, 1), e1, 1e-15L);
  EXPECT_NEAR(phi(2, 2), e2, 1e-15L);
  EXPECT_NEAR(phi(1, 2), 1e-4L * (e1 - e2), 1e-15L);
  EXPECT_EQ(phi(2, 1), 0);
  EXPECT_NEAR(psi(1, 1), 1 - e1, 1e-15L);
  EXPECT_NEAR(psi(2, 2), (1 - e2) / 2, 1e-15L);
  for (int32_t i = 1; i <= 2; ++i) {
    for (int32_t j = 1; j <= 2; ++j) EXPECT_EQ(a(i, j), original(i, j));
  }
}

TEST(SimulateModelTest, FirstOrderLagFollowsItsExponential) {
  const long double k = 2.5L;
  const long double t1 = 3;
  const TRun run = Simulate(Model({k}, {1, t1}), 201, 20);
  ASSERT_EQ(run.Result, TSimulResult::kCompleted);
  EXPECT_FALSE(run.Overflow);
  ASSERT_EQ(run.Time.size(), 201u);
  ASSERT_EQ(run.Output.size(), 201u);
  EXPECT_EQ(run.Output[0], 0.0f);
  for (size_t i = 0; i < run.Output.size(); ++i) {
    const long double t = i * 0.1L;
    EXPECT_EQ(run.Time[i], static_cast<float>(t));
    EXPECT_NEAR(run.Output[i], k * (1 - std::exp(-t / t1)), 3e-7L) << i;
  }
}

TEST(SimulateModelTest, ProperModelStartsWithItsFeedthrough) {
  // (2 + 6 s) / (1 + 2 s): y = 2 + (3 - 2) e^(-t/2), starting at D = 3.
  const TRun run = Simulate(Model({2, 6}, {1, 2}), 51, 10);
  ASSERT_EQ(run.Result, TSimulResult::kCompleted);
  EXPECT_EQ(run.Output[0], 3.0f);
  for (size_t i = 0; i < run.Output.size(); ++i) {
    const long double t = i * 0.2L;
    EXPECT_NEAR(run.Output[i], 2 + std::exp(-t / 2), 3e-7L) << i;
  }
}

TEST(SimulateModelTest, IntegratorRampsWithTime) {
  const TRun run = Simulate(Model({1}, {0, 1}), 11, 1);
  ASSERT_EQ(run.Result, TSimulResult::kCompleted);
  for (size_t i = 0; i < run.Output.size(); ++i) EXPECT_FLOAT_EQ(run.Output[i], run.Time[i]);
}

// Dead times in grid steps and the whole steps of delay they give.
struct TDelayCase {
  long double StepsOfDeadTime;
  int32_t Delay;
};

class DeadTimeTest : public testing::TestWithParam<TDelayCase> {};

TEST_P(DeadTimeTest, OutputIsTheUndelayedOneShiftedByWholeSteps) {
  const int32_t n = 401;
  const long double duration = 40;
  const long double step = duration / (n - 1);
  // m = n, so that the feedthrough shows whether t = 0 counts as delayed.
  const TRun plain = Simulate(Model({1, 0.5L, 0.25L}, {1, 1.5L, 0.5L}), n, duration);
  const TRun delayed = Simulate(
      Model({1, 0.5L, 0.25L}, {1, 1.5L, 0.5L}, GetParam().StepsOfDeadTime * step), n, duration);
  ASSERT_EQ(delayed.Result, TSimulResult::kCompleted);
  ASSERT_EQ(delayed.Output.size(), plain.Output.size());
  EXPECT_EQ(delayed.Time, plain.Time);
  EXPECT_EQ(delayed.Output[0], 0.0f);
  const int32_t k = GetParam().Delay;
  for (int32_t i = 1; i < n; ++i) {
    const float expected = i <= k ? 0.0f : plain.Output[i - k];
    ASSERT_EQ(delayed.Output[i], expected) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Steps, DeadTimeTest,
                         testing::Values(TDelayCase{0.4L, 0}, TDelayCase{1, 1}, TDelayCase{1.5L, 2},
                                         TDelayCase{2.5L, 2}, TDelayCase{3.5L, 4},
                                         TDelayCase{150.2L, 150}, TDelayCase{199.5L, 200},
                                         TDelayCase{200, 200}));

TEST(SimulateModelTest, DeadTimeJustAbove200StepsIsRefusedAndTouchesNothing) {
  TCollectingSink sink;
  TScopedMessageSink scope(&sink);
  const long double step = 10.0L / 99;
  TSingleList time;
  TSingleList output;
  time.Add(7);
  output.Add(8);
  output.Add(9);
  bool overflow = true;
  const TTransferModel model =
      Model({1}, {1, 1}, std::nextafter(200 * step, std::numeric_limits<long double>::infinity()));
  EXPECT_EQ(SimulateModel(model, 100, time, 10, output, overflow), TSimulResult::kDeadTimeRefused);
  EXPECT_TRUE(overflow);
  EXPECT_EQ(Values(time), std::vector<float>{7});
  EXPECT_EQ(Values(output), (std::vector<float>{8, 9}));
  // The caller tells the user, with a stop box.
  EXPECT_TRUE(sink.Messages.empty());
  ShowDeadTimeRefusal();
  ASSERT_EQ(sink.Messages.size(), 1u);
  EXPECT_EQ(sink.Messages[0].Flags, unsigned{kMbIconStop});
}

TEST(SimulateModelTest, UnstableModelStopsBeforeTheGridPointBeyond1e15EitherSign) {
  // 1 / (s - 1): y = e^t - 1 passes 1e15 between t = 34.538 and 34.539.
  const long double passing = std::log(1e15L + 1);
  const int32_t n = 1001;
  const long double duration = 50;
  const long double step = duration / (n - 1);
  const int32_t first = static_cast<int32_t>(std::ceil(passing / step));
  ASSERT_GT(first * step - passing, 0.001L);
  for (long double sign : {1.0L, -1.0L}) {
    SCOPED_TRACE(static_cast<double>(sign));
    const TRun run = Simulate(Model({sign}, {-1, 1}), n, duration);
    EXPECT_EQ(run.Result, TSimulResult::kOverflow);
    EXPECT_TRUE(run.Overflow);
    ASSERT_EQ(run.Time.size(), static_cast<size_t>(first));
    ASSERT_EQ(run.Output.size(), static_cast<size_t>(first));
    EXPECT_EQ(run.Time.back(), static_cast<float>((first - 1) * step));
    EXPECT_TRUE(std::isfinite(run.Output.back()));
    EXPECT_GT(sign * run.Output.back(), 1e14f);
  }
}

TEST(SimulateModelTest, NotANumberStopsAtTheFirstStep) {
  const TRun run = Simulate(Model({1}, {std::numeric_limits<long double>::quiet_NaN(), 1}), 10, 1);
  EXPECT_EQ(run.Result, TSimulResult::kOverflow);
  EXPECT_EQ(run.Time.size(), 1u);
  EXPECT_EQ(run.Output.size(), 1u);
}

TEST(SimulateModelTest, InfiniteCoefficientEndsWithoutHanging) {
  const TRun run =
      Simulate(Model({1}, {1, std::numeric_limits<long double>::infinity(), 1}), 10, 1);
  EXPECT_EQ(run.Result, TSimulResult::kOverflow);
  EXPECT_EQ(run.Output.size(), 1u);
}

TEST(SimulateModelTest, ModelsOutsideTheGuaranteedRangesAreLeftAlone) {
  TCollectingSink sink;
  TScopedMessageSink scope(&sink);
  TTransferModel tooHigh = Model({1}, {1, 1});
  tooHigh.DenDegree = 21;
  TTransferModel numAboveDen = Model({1, 1, 1}, {1, 1});
  const struct {
    TTransferModel Model;
    int32_t N;
    long double Duration;
  } cases[] = {
      {Model({1}, {1}), 10, 1},
      {tooHigh, 10, 1},
      {numAboveDen, 10, 1},
      {Model({1}, {1, 0}), 10, 1},
      {Model({1}, {1, 1}, -1), 10, 1},
      {Model({1}, {1, 1}), 1, 1},
      {Model({1}, {1, 1}), 10, 0},
      {Model({1}, {1, 1}), 10, -1},
      {Model({1}, {1, 1}), 10, std::numeric_limits<long double>::infinity()},
  };
  for (const auto& c : cases) {
    TSingleList time;
    TSingleList output;
    time.Add(1);
    bool overflow = true;
    EXPECT_EQ(SimulateModel(c.Model, c.N, time, c.Duration, output, overflow),
              TSimulResult::kInvalidModel);
    EXPECT_EQ(time.Count(), 1);
    EXPECT_EQ(output.Count(), 0);
    EXPECT_TRUE(overflow);
  }
  EXPECT_TRUE(sink.Messages.empty());
}

// The delay line as a shifting buffer, to hold the ring against.
class TShiftingDelay {
 public:
  long double Delay(long double step, long double deadTime, long double y) {
    if (deadTime < step) return y;
    const auto k = static_cast<int32_t>(std::nearbyint(deadTime / step));
    const long double r = buffer_[k];
    for (int32_t j = k - 1; j >= 1; --j) buffer_[j + 1] = buffer_[j];
    buffer_[1] = y;
    return r;
  }

 private:
  long double buffer_[kMaxDelaySteps + 1] = {};
};

TEST(DelayOutputTest, RingGivesTheSameOutputsAsTheShiftingBuffer) {
  const long double step = 0.01L;
  for (int32_t k = 1; k <= kMaxDelaySteps; ++k) {
    TDelayBuffer ring;
    TShiftingDelay shifting;
    const long double deadTime = k * step;
    for (int32_t i = 1; i <= 3 * kMaxDelaySteps + 7; ++i) {
      const long double y = std::sin(0.37L * i) * i;
      ASSERT_EQ(DelayOutput(step, deadTime, y, ring), shifting.Delay(step, deadTime, y))
          << "k " << k << " call " << i;
    }
  }
}

TEST(DelayOutputTest, RoundsHalvesToEvenAndKeepsWithinTheBuffer) {
  const struct {
    long double Steps;
    int32_t Delay;
  } cases[] = {{0.99L, 0}, {1.49L, 1},  {1.5L, 2},
               {2.5L, 2},  {2.51L, 3},  {4.5L, 4},
               {5.5L, 6},  {1e9L, 200}, {std::numeric_limits<long double>::infinity(), 200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<double>(c.Steps));
    TDelayBuffer buffer;
    int32_t calls = 0;
    long double out = 0;
    // The first call that returns its input's predecessor tells the delay.
    do {
      ++calls;
      out = DelayOutput(1, c.Steps, calls, buffer);
    } while (out == 0 && calls < 300);
    EXPECT_EQ(out == calls ? 0 : calls - static_cast<int32_t>(out), c.Delay);
  }
}

// (1 + T1 s)(1 + T2 s)...: a stable lag with real time constants.
TVector LagPolynomial(int32_t order, long double firstConstant) {
  TVector p;
  p[0] = 1;
  for (int32_t k = 1; k <= order; ++k) {
    const long double t = firstConstant + 0.37L * k;
    for (int32_t j = k; j >= 1; --j) p[j] = p[j] + t * p[j - 1];
  }
  return p;
}

// Equal as stored: the same bits, so that -0 and +0 differ.
void ExpectSameSamples(const std::vector<float>& run, const std::vector<float>& reference) {
  ASSERT_EQ(run.size(), reference.size());
  for (size_t i = 0; i < reference.size(); ++i)
    ASSERT_EQ(std::bit_cast<uint32_t>(run[i]), std::bit_cast<uint32_t>(reference[i])) << i;
}

void ExpectSameAsReference(const TTransferModel& model, int32_t n, long double duration) {
  const TRun run = Simulate(model, n, duration);
  const test::TReferenceRun reference = test::ReferenceRun(model, n, duration);
  EXPECT_EQ(run.Result, reference.Overflow ? TSimulResult::kOverflow : TSimulResult::kCompleted);
  EXPECT_EQ(run.Overflow, reference.Overflow);
  ExpectSameSamples(run.Output, reference.Output);
  ExpectSameSamples(run.Time, reference.Time);
}

TEST(SimulateModelTest, GridLoopMatchesTheSingleRoutinesBitForBit) {
  for (int32_t order = 1; order <= kMaxOrder; ++order) {
    for (int32_t numDegree : {0, order / 2, order}) {
      SCOPED_TRACE("order " + std::to_string(order) + " m " + std::to_string(numDegree));
      TTransferModel model;
      model.DenDegree = order;
      model.NumDegree = numDegree;
      model.Den = LagPolynomial(order, 0.2L);
      model.Num = LagPolynomial(numDegree, 0.05L);
      VecScale(model.Num, kMaxOrder, 1.3L);
      model.Num[0] = 1.3L;
      const int32_t n = 1500;
      const long double duration = 6 * (0.2L * order + 0.37L * order * (order + 1) / 2);
      model.DeadTime = (order % 5) * 7.3L * duration / (n - 1);
      ExpectSameAsReference(model, n, duration);
    }
  }
  // e^(-800) is out of double range: the coefficients are used as they are.
  ExpectSameAsReference(Model({0.7L, 1e-3L}, {1, 1}), 50, 800 * 49);
  // Outputs too small for single precision keep their sign: -0, not +0.
  ExpectSameAsReference(Model({-1e-50L}, {1, 2, 1}), 50, 10);
  // A step so short that the output state stays 0: a negative gain times it
  // is -0, and the sum with the +0 terms is +0.
  ExpectSameAsReference(Model({-1}, {1, 3, 3, 1}), 20, 19e-2000L);
}

// An unstable lag whose output gain is so small that the derivative state
// overflows while the output is still below 1e15: the output sum, which adds
// 0 times that state, turns NaN one step before its first term does.
TEST(SimulateModelTest, StateOverflowBehindAZeroTermStopsWhereTheFullSumDoes) {
  const TTransferModel model = Model({1e-4925L}, {-1000, -999, 1});
  const long double step = 0.01L;
  const test::TReferenceRun reference = test::ReferenceRun(model, 3000, 2999 * step);
  ASSERT_TRUE(reference.Overflow);
  const auto stop = static_cast<int32_t>(reference.Output.size());
  // Stopping inside the grid, and at its very last step.
  for (int32_t n : {3000, stop + 1}) {
    SCOPED_TRACE(n);
    ExpectSameAsReference(model, n, (n - 1) * step);
  }
}

// The times take a double path; steps with a single-precision midpoint among
// their multiples, and steps outside its range, go the exact way.
TEST(SimulateModelTest, TimesAreTheExtendedGridRoundedToSingle) {
  const struct {
    long double Duration;
    int32_t N;
  } cases[] = {{(0x1p24L + 3) * 0x1p-30L * 4096, 4097},
               {100, 300001},
               {7.3L, 100001},
               {1e5L / 3, 100001},
               {1e-110L, 1001},
               {1e110L, 1001}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<double>(c.Duration));
    ExpectSameAsReference(Model({1}, {1, 1}), c.N, c.Duration);
  }
}

}  // namespace
}  // namespace orb
