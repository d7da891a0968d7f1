// Measured mode and the model-based smoothing: a response that has not settled,
// a reverse-acting plant, and methods that read a noisy record as they read the
// plant's noise-free response.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "identification/IdentTestSupport.h"
#include "identification/VelmoraIdent.h"
#include "identification/VelmoraMethodTools.h"
#include "identification/VelmoraModelSmooth.h"
#include "identification/VelmoraNoiseHints.h"
#include "measurement/MeasuredRecordings.h"
#include "measurement/VelmoraSettling.h"

namespace velmora::test {
namespace {

// P-T1-Tt of gain 2, time constant 3 and dead time 1, recorded over `duration`.
TPlantKind FirstOrder(long double duration) {
  return {"P-T1-Tt", 2.0L, 1.0L, duration, false, [](long double t) { return EqualLags(t, 1, 3); }};
}

std::vector<TRecordingRow> Mirrored(std::vector<TRecordingRow> rows) {
  for (TRecordingRow& row : rows) row.Output = -row.Output;
  return rows;
}

bool HasHint(const TBlockState& state, const char* hint) {
  return std::find(state.FHints.begin(), state.FHints.end(), hint) != state.FHints.end();
}

TEST(Settling, TellsASettledTailFromABendAndARamp) {
  struct TCase {
    const char* Name;
    std::function<double(double)> Y;  // over t in [0, 10)
    bool Settled;
    double MinRatio, MaxRatio;
  } cases[] = {
      {"settled lag", [](double t) { return 1 - std::exp(-t); }, true, 0, 0.01},
      {"lag cut after 1.5 T", [](double t) { return 1 - std::exp(-t / 6.7); }, false, 0.1, 0.3},
      {"lag cut after 1 T", [](double t) { return 1 - std::exp(-t / 10); }, false, 0.3, 0.5},
      {"ramp after a lag", [](double t) { return t - 1 + std::exp(-t); }, false, 0.9, 1.01},
      // Noise far above a short secant's rise makes no bend of a ramp.
      {"noisy ramp", [](double t) { return t - 1 + std::exp(-t) + 0.3 * std::sin(t * 1e4); }, false,
       0.9, 1.1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<float> y(1000);
    for (int i = 0; i < 1000; ++i) y[i] = static_cast<float>(c.Y(i * 0.01));
    const TSettling s = AssessSettling(y.data(), 1000, 1e-3);
    EXPECT_EQ(s.Settled, c.Settled);
    EXPECT_GE(s.SlopeRatio, c.MinRatio);
    EXPECT_LE(s.SlopeRatio, c.MaxRatio);
  }
}

class MeasuredMode : public ::testing::Test {
 protected:
  void Run(const std::vector<TRecordingRow>& rows, bool measured, bool smooth = false) {
    state.MeasuredMode = measured;
    state.SmoothCB = smooth;
    RunRecording(state, rows);
    AnalyzeButtonClick(state);
  }
  TSilentSink silent;
  orb::TScopedMessageSink scoped{&silent};
  TBlockState state;
};

// The record ends at 1.7 time constants after the dead time, at 82 % of the
// final value, with 0.5 % noise: the measured mode takes it as self-regulating
// and says it has not settled; without it nothing is said.
TEST_F(MeasuredMode, UnsettledResponseIsSelfRegulatingWithAHint) {
  const auto rows = MakeRecording(FirstOrder(6.7L), 0.005, 600, 3, {1, 1000});
  Run(rows, true);
  EXPECT_TRUE(state.Type1RB);
  EXPECT_TRUE(HasHint(state, kNotSettledHint));
  // KS from the last samples lies below the plant's gain.
  EXPECT_LT(state.KSEdit.GetValue(), 1.9L);

  TBlockState plain;
  RunRecording(plain, rows);
  AnalyzeButtonClick(plain);
  EXPECT_TRUE(plain.FHints.empty());
}

TEST_F(MeasuredMode, SettledResponseHasNoHint) {
  Run(MakeRecording(FirstOrder(30), 0.01, 600, 4, {1, 1000}), true);
  EXPECT_TRUE(state.Type1RB);
  EXPECT_FALSE(HasHint(state, kNotSettledHint));
}

// A reverse-acting plant: without measured mode the analysis refuses it as
// before; with it the methods run on the mirror image and the gain and the
// model carry the negative sign, so the model fits the recorded response.
TEST_F(MeasuredMode, ReverseActingPlantIsMirrored) {
  const auto rows = Mirrored(MakeRecording(FirstOrder(30), 0, 600, 5, {1, 1000}));
  TBlockState plain;
  RunRecording(plain, rows);
  AnalyzeButtonClick(plain);
  EXPECT_TRUE(plain.Type3RB);

  Run(rows, true);
  ASSERT_TRUE(state.Type1RB);
  EXPECT_NEAR(static_cast<double>(state.KSEdit.GetValue()), -2.0, 0.01);
  EXPECT_TRUE(HasHint(state, kMirroredHint));
  Button11Click(state);  // Strejc
  EXPECT_NEAR(static_cast<double>(state.T1Edit.GetValue()), 3.0, 0.1);
  ASSERT_EQ(state.FModelOutput.Count(), state.FNormOutput.Count());
  EXPECT_LT(state.FModelOutput[599], -1.9f);
  EXPECT_LT(state.FMarker2Value, -1.9f);  // on the response as drawn
  EXPECT_LT(state.FQSStrejcEdit.GetValue(), 0.01L);
}

// With automatic smoothing a noisy P-T2 is read through its model: Küpfmüller's
// tangent, which the noise would move far, comes within 5 % of its noise-free result.
TEST_F(MeasuredMode, ModelSmoothingKeepsTheMethodsFaithful) {
  const TPlantKind plant = PlantKinds()[1];  // P-T2, lags 2 and 1
  TBlockState clean;
  RunRecording(clean, MakeRecording(plant, 0, 3000, 6, {1, 1000}));
  AnalyzeButtonClick(clean);
  Button10Click(clean);
  Run(MakeRecording(plant, 0.02, 3000, 6, {1, 1000}), false, true);
  Button10Click(state);
  EXPECT_NEAR(static_cast<double>(state.TgEdit.GetValue() / clean.TgEdit.GetValue()), 1, 0.05);
  EXPECT_NEAR(static_cast<double>(state.TuEdit.GetValue() / clean.TuEdit.GetValue()), 1, 0.05);
}

// Every plant kind recorded without noise is read through its model, also
// with a slow ripple of two millionths of its gain: that is below what any
// method reads, but far above the rounding of the samples that the noise
// estimate of a clean record sees, and a fit stops short of it as well.
TEST_F(MeasuredMode, CleanRecordsAreReadThroughTheirModel) {
  for (const TPlantKind& plant : PlantKinds())
    for (long double ripple : {0.0L, 2e-6L}) {
      SCOPED_TRACE(plant.Name + " " + std::to_string(static_cast<double>(ripple)));
      auto rows = MakeRecording(plant, 0, 600, 1, {1, 1000});
      for (TRecordingRow& row : rows) row.Output += ripple * plant.Gain * std::sin(row.Time);
      TBlockState clean;
      clean.SmoothCB = true;
      RunRecording(clean, rows);
      EXPECT_TRUE(SmoothByModel(clean));
      EXPECT_TRUE(clean.FSmoothing.ByModel);
    }
}

// The noise estimate from the median of second differences is itself off by
// 6 % (one deviation) on 600 samples, so the true structure's residual may lie
// above the bare bound of the noise: with the estimate 12 % below the noise
// added the record is still read through its model, with it 30 % below (a
// residual of twice the noise it claims) it is not.
TEST_F(MeasuredMode, NoiseBoundAllowsForTheEstimatesSpread) {
  const TPlantKind plant = PlantKinds()[3];  // P-T2-Tt
  for (const auto& [scale, read] : {std::pair{0.88L, true}, std::pair{0.7L, false}}) {
    SCOPED_TRACE(static_cast<double>(scale));
    TBlockState noisy;
    noisy.SmoothCB = true;
    RunRecording(noisy, MakeRecording(plant, 0.01, 600, 1, {1, 1000}));
    noisy.FNoise.Sigma = scale * 0.01L * plant.Gain;
    EXPECT_EQ(SmoothByModel(noisy), read);
  }
}

// On a model's response a level is crossed where the plant crosses it, to a
// small part of a coarse sampling step; the recorded samples keep their own
// reading, which measures the fraction from the upper sample.
TEST_F(MeasuredMode, ModelResponseCrossesLevelsWhereThePlantDoes) {
  const auto rows = MakeRecording(FirstOrder(30), 0, 60, 1, {1, 1000});
  const long double dt = rows[1].Time - rows[0].Time;
  auto exact = [](long double level) { return 1 - 3 * std::log(1 - level); };
  Run(rows, false, true);
  ASSERT_TRUE(state.FSmoothing.ByModel);
  TBlockState recorded;
  RunRecording(recorded, rows);
  long double recordedError = 0;
  for (long double level : {0.1L, 0.3L, 0.5L, 0.7L, 0.9L}) {
    SCOPED_TRACE(static_cast<double>(level));
    int32_t k = 1, j = 1;
    const auto model = FindLevelCrossing(state, dt, 2 * level, k);
    const auto samples = FindLevelCrossing(recorded, dt, 2 * level, j);
    ASSERT_TRUE(model && samples);
    EXPECT_NEAR(static_cast<double>(model->Time), static_cast<double>(exact(level)),
                static_cast<double>(0.05L * dt));
    recordedError = std::max(recordedError, std::fabs(samples->Time - exact(level)));
  }
  EXPECT_GT(recordedError, 0.2L * dt);
}

// A P-T2 recorded from its step on is read through a model without dead time:
// with a dead time of its own, the fit trades a few hundredths of a second of
// it against the smaller lag, which moves the Tu/Tg construction by 10 %.
TEST_F(MeasuredMode, ResponseFromItsStepKeepsTuTgFaithful) {
  const TPlantKind plant = PlantKinds()[1];  // P-T2, lags 2 and 1
  TBlockState clean;
  RunRecording(clean, MakeRecording(plant, 0, 600, 1, {1, 1000}));
  clean.SmoothCB = true;
  AnalyzeButtonClick(clean);
  PT1T2TuTgButtonClick(clean);
  for (unsigned seed = 1; seed <= 5; ++seed) {
    SCOPED_TRACE(seed);
    Run(MakeRecording(plant, 0.005, 600, seed, {1, 1000}), false, true);
    PT1T2TuTgButtonClick(state);
    EXPECT_NEAR(static_cast<double>(state.T1TuTgEdit.GetValue() / clean.T1TuTgEdit.GetValue()), 1,
                0.1);
    EXPECT_NEAR(static_cast<double>(state.T2TuTgEdit.GetValue() / clean.T2TuTgEdit.GetValue()), 1,
                0.1);
  }
}

// A P-T2-Tt at 2 % noise is often fitted as well by a P-T3-Tt whose dead time
// is a fifth shorter; taking the structure of fewer lags on such a tie keeps
// Ormanns' dead time, read where the curve leaves 0, within a sample of its
// noise-free value on all but 7 of 40 noise draws (15 by the criterion alone).
TEST_F(MeasuredMode, TiedStructuresKeepTheOnset) {
  const TPlantKind plant = PlantKinds()[3];  // P-T2-Tt, lags 4 and 1, dead time 2
  TBlockState clean;
  RunRecording(clean, MakeRecording(plant, 0, 600, 1, {1, 1000}));
  clean.SmoothCB = true;
  AnalyzeButtonClick(clean);
  OrmannsButtonClick(clean);
  const long double dt = clean.FNormTime[1] - clean.FNormTime[0];
  int moved = 0;
  for (unsigned seed = 1; seed <= 40; ++seed) {
    Run(MakeRecording(plant, 0.02, 600, seed, {1, 1000}), false, true);
    OrmannsButtonClick(state);
    moved += std::fabs(state.TtOrmannEdit.GetValue() - clean.TtOrmannEdit.GetValue()) > 1.5L * dt;
  }
  EXPECT_LE(moved, 10);
}

// A record that no low-order model explains within its noise (a step up and
// a step back) keeps the smoothed copy of the smoother.
TEST_F(MeasuredMode, RecordNoModelExplainsKeepsTheSmoother) {
  auto rows = MakeRecording(FirstOrder(30), 0.01, 600, 7, {1, 1000});
  for (size_t i = 300; i < rows.size(); ++i)
    rows[i].Output -= 1.5L * EqualLags((i - 300) * 0.05L, 1, 1);
  state.SmoothCB = true;
  RunRecording(state, rows);
  EXPECT_FALSE(SmoothByModel(state));
}

// With a smoothed copy that no model replaces (a fixed width), measured mode
// judges swings against the noise: a damping of 0.5 with dead time at 2 %
// noise oscillates, a P-T2 and a P-T4-Tt do not, over several noise draws.
TEST_F(MeasuredMode, SwingsAreJudgedAgainstTheNoise) {
  const TPlantKind damped{"P-T2S 0.5", 1,    1,
                          30,          true, [](long double t) { return Oscillation(t, 0.5L, 1); }};
  for (const TPlantKind& plant : {damped, PlantKinds()[1], PlantKinds()[4]})
    for (unsigned seed : {1u, 2u, 3u}) {
      SCOPED_TRACE(plant.Name + " seed " + std::to_string(seed));
      TBlockState measured;
      measured.MeasuredMode = measured.SmoothCB = true;
      measured.SmoothWidth = 50;
      RunRecording(measured, MakeRecording(plant, 0.02, 3000, seed, {1, 1000}));
      AnalyzeButtonClick(measured);
      EXPECT_TRUE(measured.Type1RB);
      EXPECT_EQ(measured.Type5RB, plant.Oscillating);
    }
}

// A smoothed copy whose rise starts with a jump from the level before its
// onset: Küpfmüller's tangent lies on the rise (slope 0.018 per sample at its
// start), not on the jump, whose five-point slope is four times steeper.
class SmoothedTangent : public TIdentFixture {};

TEST_F(SmoothedTangent, LiesOnTheRiseNotOnTheOnsetJoint) {
  auto rise = [](int i) { return i < 20 ? 0.0L : 0.1L + 0.9L * (1 - std::exp(-(i - 20) / 50.0L)); };
  Fill(600, rise);
  state.SmoothCB = true;
  state.FSmoothOutput.Assign(state.FNormOutput);
  state.FSmoothing.Onset = 20;
  SetGain(1, 1);
  Button10Click(state);
  // The first stencil clear of the joint is centred two samples after the onset.
  EXPECT_NEAR(static_cast<double>(state.TgEdit.GetValue()), std::exp(0.04) / 0.018, 0.1);

  state.FSmoothing.Onset = 0;  // a model's response: the whole curve counts
  Button10Click(state);
  EXPECT_LT(state.TgEdit.GetValue(), 20);
}

}  // namespace
}  // namespace velmora::test
