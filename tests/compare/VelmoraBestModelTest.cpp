#include "compare/VelmoraBestModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "identification/IdentTestSupport.h"

namespace velmora {
namespace {

using K = TStructureKind;

TStepModel Model(K kind, std::array<double, kMaxModelParams> params, int32_t order = 1) {
  TStepModel m;
  m.Kind = kind;
  m.Order = order;
  m.Params = params;
  return m;
}

TEST(DropShortLags, LagsBelowATenthOfTheStepMoveIntoTheDeadTime) {
  struct TCase {
    const char* Name;
    TStepModel In, Out;
  } cases[] = {
      {"P-T2-Tt, second lag short", Model(K::kPT2Tt, {2, 3, 1e-10, 1}),
       Model(K::kPT1Tt, {2, 3, 1 + 1e-10, 0})},
      {"P-T2-Tt, first lag short", Model(K::kPT2Tt, {2, 0.004, 3, 1}),
       Model(K::kPT1Tt, {2, 3, 1.004, 0})},
      {"P-T3-Tt, double lag short", Model(K::kPT3Tt, {2, 3, 1.7e-10, 1}),
       Model(K::kPT1Tt, {2, 3, 1 + 3.4e-10, 0})},
      {"P-T3-Tt, single lag short", Model(K::kPT3Tt, {2, 1e-3, 2, 1}),
       Model(K::kPTnTt, {2, 2, 1.001, 0}, 2)},
      {"P-T2-Tt, lags seen", Model(K::kPT2Tt, {2, 3, 0.006, 1}),
       Model(K::kPT2Tt, {2, 3, 0.006, 1})},
      {"P-T2-Tt, both short", Model(K::kPT2Tt, {2, 1e-3, 1e-3, 1}),
       Model(K::kPT2Tt, {2, 1e-3, 1e-3, 1})},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TStepModel m = DropShortLags(c.In, 0.05);  // a lag below 0.005 is short
    EXPECT_EQ(m.Kind, c.Out.Kind);
    EXPECT_EQ(m.Order, c.Out.Order);
    for (int i = 0; i < kMaxModelParams; ++i) EXPECT_DOUBLE_EQ(m.Params[i], c.Out.Params[i]);
  }
}

TCompareRow Row(const char* method, const TStepModel& model, long double fqs) {
  TCompareRow row;
  row.Method = method;
  row.Structure = model.Kind;
  row.HasModel = true;
  row.Model = model;
  row.Fit = {fqs, 0};
  return row;
}

// 1000 samples of noise deviation 0.001: a structure with one parameter more
// must lower FQS / sigma^2 by more than ln 1000 = 6.9 to be preferred.
TEST(SimplestAdequate, ExtraParametersMustPayForThemselves) {
  const TStepModel lag = Model(K::kPT1Tt, {1, 3, 1}), three = Model(K::kPT3Tt, {1, 3, 0.1, 1});
  for (const auto& [simpleFqs, first] :
       {std::pair{0.985L, "Strejc"}, std::pair{1.0L, "ThalLarsen"}}) {
    SCOPED_TRACE(simpleFqs);
    std::vector<TCompareRow> rows{Row("ThalLarsen", three, 0.98L), Row("Strejc", lag, simpleFqs),
                                  Row("Naslin", lag, 2)};
    PutSimplestAdequateFirst(rows, 1000, 1e-3L);
    EXPECT_EQ(rows.front().Method, first);
    EXPECT_EQ(rows.back().Method, "Naslin");
  }
  // 100 samples: the criterion alone would take the simpler fit 2 % worse.
  std::vector<TCompareRow> shortRecord{Row("ThalLarsen", three, 0.98L), Row("Strejc", lag, 1)};
  PutSimplestAdequateFirst(shortRecord, 100, 0.1L);
  EXPECT_EQ(shortRecord.front().Method, "ThalLarsen");
}

class BestModel : public test::TIdentFixture {};

// An exact P-T1-Tt with a little noise: in measured mode the best model is a
// P-T1-Tt, with no lag of a fraction of a step beside it.
TEST_F(BestModel, ExactFirstOrderRecordingIsFirstOrder) {
  std::mt19937 random(3);
  std::normal_distribution<double> noise(0, 0.002);
  const TStepModel truth = Model(K::kPT1Tt, {2, 3, 1});
  Fill(
      600, [&](int i) { return StepResponse(truth, i * 0.05) + noise(random); }, 0.05);
  state.MeasuredMode = true;
  const auto rows = CompareAll(state, true);
  ASSERT_TRUE(rows.front().Refined());
  EXPECT_EQ(rows.front().BestModel().Kind, K::kPT1Tt);
  EXPECT_NEAR(rows.front().BestModel().Params[1], 3, 0.1);
  for (const TCompareRow& row : rows) {
    if (!row.Refined() || row.BestModel().Kind == K::kPT2STt) continue;
    SCOPED_TRACE(row.Method);
    for (int i = 1; i < row.BestModel().ParamCount() - 1; ++i)
      EXPECT_GT(row.BestModel().Params[i], 0.005);
  }
}

// An overshoot beyond the noise has the oscillating structure refined even
// where the P-T2S method found no model.
TEST(RefineOvershoot, SeedsTheOscillationFromTheFirstOvershoot) {
  const TStepModel truth = Model(K::kPT2STt, {1, 0.5, 1, 1});
  std::mt19937 random(4);
  std::normal_distribution<double> noise(0, 0.01);
  std::vector<float> time(600), output(600);
  for (int i = 0; i < 600; ++i) {
    time[i] = i * 0.05f;
    output[i] = static_cast<float>(StepResponse(truth, time[i]) + noise(random));
  }
  TCompareRow pt2s;
  pt2s.Method = "PT2S";
  pt2s.Structure = K::kPT2STt;
  std::vector<TCompareRow> rows{pt2s};
  ASSERT_TRUE(RefineOvershoot(rows, time, output, 0.01));
  ASSERT_TRUE(rows[0].Refined());
  EXPECT_NEAR(rows[0].BestModel().Params[1], 0.5, 0.05);
  EXPECT_NEAR(rows[0].BestModel().Params[2], 1, 0.05);
  EXPECT_NEAR(rows[0].BestModel().DeadTime(), 1, 0.1);

  // The mirror image is found as well, with the negative gain.
  for (float& y : output) y = -y;
  std::vector<TCompareRow> mirrored{pt2s};
  ASSERT_TRUE(RefineOvershoot(mirrored, time, output, 0.01));
  EXPECT_NEAR(mirrored[0].BestModel().Params[0], -1, 0.02);
  EXPECT_NEAR(mirrored[0].BestModel().Params[1], 0.5, 0.05);

  // A response that stays within its noise above the final level is left alone.
  const TStepModel lag = Model(K::kPT1Tt, {1, 3, 1});
  for (int i = 0; i < 600; ++i) output[i] = static_cast<float>(StepResponse(lag, time[i]));
  std::vector<TCompareRow> aperiodic{pt2s};
  EXPECT_FALSE(RefineOvershoot(aperiodic, time, output, 0.01));
}

}  // namespace
}  // namespace velmora
