#include "refine/RefineFit.h"

#include <gtest/gtest.h>

#include <cmath>

#include "RefineCases.h"

namespace velmora {
namespace {

using K = TStructureKind;

// A seed far off: every lag three times too long, w0 a third, the gain
// halved, the dead time 0.
TStepModel FarSeed(TStepModel m) {
  const TStructureInfo& info = StructureInfo(m.Kind);
  for (int k = 0; k < info.ParamCount; ++k) {
    switch (info.Roles[k]) {
      case TParamRole::kGain:
        m.Params[k] *= 0.5;
        break;
      case TParamRole::kTimeConstant:
        m.Params[k] *= 3;
        break;
      case TParamRole::kFrequency:
        m.Params[k] /= 3;
        break;
      case TParamRole::kDamping:
        m.Params[k] = 0.6;
        break;
      case TParamRole::kDeadTime:
        m.Params[k] = 0;
        break;
    }
  }
  return m;
}

void ExpectParamsNear(const TStepModel& got, const TStepModel& want, double relative,
                      double window) {
  for (int k = 0; k < want.ParamCount(); ++k) {
    const double tolerance =
        want.Params[k] == 0 ? relative * window : relative * std::fabs(want.Params[k]);
    EXPECT_NEAR(got.Params[k], want.Params[k], tolerance) << StructureInfo(want.Kind).ParamNames[k];
  }
}

// From a far seed, exact data give the true parameters to 5 significant digits
// (the equal-lag cases sit where the two lags may swap, so they are left out).
TEST(RefineModelTest, FarSeedReachesTheTrueParametersOnExactData) {
  for (double deadTime : {0.0, 1.5}) {
    for (const auto& c : test::ModelCases(deadTime)) {
      if (c.Name.find("Equal") != std::string::npos) continue;
      SCOPED_TRACE(c.Name + " Tt " + std::to_string(deadTime));
      const auto rec = test::Record(c.Model, 600, 40);
      const TRefineResult r = RefineModel(FarSeed(c.Model), rec.Time, rec.Output);
      ASSERT_TRUE(r.Ok) << r.Reason;
      ExpectParamsNear(r.Model, c.Model, 1e-5, 40);
      EXPECT_GE(r.Model.DeadTime(), 0);
      EXPECT_GT(r.Iterations, 0);
      EXPECT_LT(r.Fit.FQS, 1e-9);
    }
  }
}

// Where lags coincide, a lag moves with the square root of a change in the
// response, so single-precision samples fix the lags to about 1e-4 only; the
// transfer function's coefficients are fixed to 5 digits all the same.
TEST(RefineModelTest, EqualLagsAreFoundFromDistinctSeeds) {
  const TStepModel truth{K::kPT3Tt, 1, {1, 1, 1, 0.7}};
  const auto rec = test::Record(truth, 600, 25);
  const TRefineResult r = RefineModel({K::kPT3Tt, 1, {1.3, 2.5, 0.4, 0}}, rec.Time, rec.Output);
  ASSERT_TRUE(r.Ok) << r.Reason;
  const TPlantTransfer got = ToRational(r.Model), want = ToRational(truth);
  for (size_t k = 0; k < want.Den.size(); ++k)
    EXPECT_NEAR(got.Den[k], want.Den[k], 1e-5 * want.Den[k]);
  EXPECT_NEAR(got.Num[0], want.Num[0], 1e-5);
  EXPECT_NEAR(got.DeadTime, want.DeadTime, 1e-5);
  EXPECT_NEAR(r.Model.Params[1], 1, 1e-3);
  EXPECT_NEAR(r.Model.Params[2], 1, 1e-3);
}

// Oscillating data: two real lags end at the equal-lag limit rather than
// leaving the bounds, and a P-T2S seeded as aperiodic (D = 1) comes back inside.
TEST(RefineModelTest, OscillatingPlantSeededAsAperiodicStaysInsideTheBounds) {
  const TStepModel truth{K::kPT2STt, 1, {1, 0.3, 1, 0}};
  const auto rec = test::Record(truth, 600, 30);

  const TRefineResult lags = RefineModel({K::kPT2Tt, 1, {1, 2, 0.5, 0}}, rec.Time, rec.Output);
  ASSERT_TRUE(lags.Ok) << lags.Reason;
  EXPECT_GT(lags.Model.Params[1], 0);
  EXPECT_GT(lags.Model.Params[2], 0);
  EXPECT_GE(lags.Model.DeadTime(), 0);

  const TRefineResult damped = RefineModel({K::kPT2STt, 1, {1, 1.0, 0.7, 0}}, rec.Time, rec.Output);
  ASSERT_TRUE(damped.Ok) << damped.Reason;
  EXPECT_GT(damped.Model.Params[1], 0);
  EXPECT_LT(damped.Model.Params[1], 1);
  ExpectParamsNear(damped.Model, truth, 1e-5, 30);
}

// A true dead time of 0 pulls the unbounded solution below 0; the dead time is
// then held at 0 and the rest fitted again.
TEST(RefineModelTest, DeadTimeOfZeroIsHeldAtTheBound) {
  for (const auto& c : test::ModelCases(0)) {
    SCOPED_TRACE(c.Name);
    auto rec = test::Record(c.Model, 300, 20, 0.01 * std::fabs(c.Model.Params[0]));
    const TRefineResult r = RefineModel(c.Model, rec.Time, rec.Output);
    ASSERT_TRUE(r.Ok) << r.Reason;
    EXPECT_GE(r.Model.DeadTime(), 0);
    EXPECT_LT(r.Model.DeadTime(), 0.2);
  }
}

// A held dead time stays as the seed gives it, even where a free one would
// move (here from 0.5 to the true 1), and the other parameters fit around it.
TEST(RefineModelTest, HeldDeadTimeStaysAtTheSeeds) {
  const TStepModel truth{K::kPT2Tt, 1, {1.5, 2, 1, 1}};
  const auto rec = test::Record(truth, 300, 20);
  TRefineOptions held;
  held.HoldDeadTime = true;
  const TRefineResult r = RefineModel({K::kPT2Tt, 1, {1, 3, 0.5, 0.5}}, rec.Time, rec.Output, held);
  ASSERT_TRUE(r.Ok) << r.Reason;
  EXPECT_EQ(r.Model.DeadTime(), 0.5);
  EXPECT_NEAR(r.Model.Params[0], 1.5, 0.01);
  EXPECT_EQ(r.Ci95[3], 0);  // a held dead time is known
  const TRefineResult free = RefineModel({K::kPT2Tt, 1, {1, 3, 0.5, 0.5}}, rec.Time, rec.Output);
  EXPECT_LT(free.Fit.FQS, r.Fit.FQS);
}

TEST(RefineModelTest, TenSamplesAreEnough) {
  const TStepModel truth{K::kPT1Tt, 1, {2, 3, 1}};
  const auto rec = test::Record(truth, 10, 15);
  const TRefineResult r = RefineModel({K::kPT1Tt, 1, {1.5, 5, 0}}, rec.Time, rec.Output);
  ASSERT_TRUE(r.Ok) << r.Reason;
  ExpectParamsNear(r.Model, truth, 1e-5, 15);
}

TEST(RefineModelTest, RefusesWhatItCannotFit) {
  const TStepModel seed{K::kPT2Tt, 1, {1, 2, 1, 0}};
  struct TRow {
    const char* Name;
    std::vector<float> Time, Output;
    TStepModel Seed;
    const char* Reason;
  };
  const std::vector<float> t{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  const std::vector<float> flat(10, 0.25f);
  std::vector<float> nan = flat;
  nan[3] = NAN;
  const std::vector<TRow> rows{
      {"flat", t, flat, seed, kRefineFlatText},
      {"fewer samples than parameters",
       {0, 1, 2, 3},
       {0, 0.2f, 0.5f, 0.7f},
       seed,
       kRefineTooFewText},
      {"unequal lengths", t, {0, 1}, seed, kRefineTooFewText},
      {"not a number", t, nan, seed, kRefineInvalidDataText},
      {"P-T0",
       t,
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
       {K::kPTnTt, 0, {1, 1, 0}},
       kRefineInvalidSeedText},
      {"w0 of 0",
       t,
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
       {K::kPT2STt, 1, {1, 0.5, 0, 0}},
       kRefineInvalidSeedText},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    const TRefineResult r = RefineModel(row.Seed, row.Time, row.Output);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Reason, row.Reason);
    EXPECT_EQ(r.Model.Params, row.Seed.Params);
  }
}

TEST(RefineModelTest, SolverThatRunsOutOfEvaluationsIsRefused) {
  const TStepModel truth{K::kPT2STt, 1, {1, 0.3, 1, 0}};
  const auto rec = test::Record(truth, 600, 30, 0.01);
  TRefineOptions options;
  options.MaxEvaluations = 2;
  const TRefineResult r = RefineModel({K::kPT2Tt, 1, {1, 5, 3, 0}}, rec.Time, rec.Output, options);
  EXPECT_FALSE(r.Ok);
  EXPECT_EQ(r.Reason, kRefineNoConvergenceText);
}

// On noisy data the fit reaches the noise floor and the gain; a recording far
// longer than the solver's sample budget is fitted on a subset just as well.
TEST(RefineModelTest, NoisyRecordingsReachTheNoiseFloor) {
  for (int n : {600, 3000, 200000}) {
    for (const auto& c : test::ModelCases(1.0)) {
      SCOPED_TRACE(c.Name + " n " + std::to_string(n));
      const double noise = 0.01 * std::fabs(c.Model.Params[0]);
      const auto rec = test::Record(c.Model, n, 40, noise, 11);
      TStepModel seed = c.Model;
      for (int k = 0; k < seed.ParamCount(); ++k) seed.Params[k] *= k % 2 ? 1.3 : 0.7;
      const TRefineResult r = RefineModel(seed, rec.Time, rec.Output);
      ASSERT_TRUE(r.Ok) << r.Reason;
      EXPECT_LT(r.Fit.FQS, 1.2 * rec.NoiseFloor);
      EXPECT_NEAR(r.Model.Params[0], c.Model.Params[0], 0.03 * std::fabs(c.Model.Params[0]));
    }
  }
}

// What tells the engineer not to trust a refined model: a lag the data do not
// need shrinks to nothing, an aperiodic response drives D to 1, and a response
// that starts only at the end of the window puts the dead time at its edge.
TEST(RefineModelTest, FlagsAModelAtItsBounds) {
  struct TRow {
    const char* Name;
    TStepModel Truth, Seed;
    bool BoundHit, AtWindowEdge;
  };
  const TRow rows[] = {
      {"P-T2 on a P-T1", {K::kPT1Tt, 1, {2, 3, 1}}, {K::kPT2Tt, 1, {2, 3, 1, 1}}, true, false},
      {"P-T2S on a P-T2",
       {K::kPT2Tt, 1, {1, 3, 2, 0}},
       {K::kPT2STt, 1, {1, 0.8, 0.3, 0}},
       true,
       false},
      {"P-T1 inside", {K::kPT1Tt, 1, {2, 3, 1}}, {K::kPT1Tt, 1, {1, 1, 0}}, false, false},
      {"step at the end",
       {K::kPT1Tt, 1, {2, 0.1, 19.95}},
       {K::kPT1Tt, 1, {2, 0.1, 19.9}},
       false,
       true},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    const auto rec = test::Record(row.Truth, 400, 20);
    const TRefineResult r = RefineModel(row.Seed, rec.Time, rec.Output);
    ASSERT_TRUE(r.Ok) << r.Reason;
    EXPECT_EQ(r.BoundHit, row.BoundHit);
    EXPECT_EQ(r.AtWindowEdge, row.AtWindowEdge);
  }
}

TEST(MeasureFitTest, CountsEverySampleAndRoundsTheModelToSingle) {
  const TStepModel model{K::kPT1Tt, 1, {2, 3, 1}};
  const std::vector<float> t{0, 1, 2, 3};
  std::vector<float> y;
  for (float ti : t) y.push_back(static_cast<float>(StepResponse(model, ti)));
  EXPECT_EQ(MeasureFit(model, t, y).FQS, 0);
  EXPECT_EQ(MeasureFit(model, t, y).MeanError, 0);
  y[0] = 0.5f;  // before the dead time, where the model is 0
  y[3] += 0.25f;
  const TFitMeasures fit = MeasureFit(model, t, y);
  EXPECT_DOUBLE_EQ(static_cast<double>(fit.FQS), 0.25 + 0.0625);
  EXPECT_DOUBLE_EQ(static_cast<double>(fit.MeanError), 0.75 / 4);
}

}  // namespace
}  // namespace velmora
