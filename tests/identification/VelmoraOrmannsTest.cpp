#include <cmath>

#include "identification/IdentTestSupport.h"
#include "identification/StepResponses.h"
#include "identification/VelmoraIdent.h"
#include "identification/VelmoraMethodTools.h"
#include "simulation/OrbSimul.h"

namespace velmora::test {
namespace {

constexpr const char* kRatioText = "Parameter konnten nicht ermittelt werden: t30/t70 > 0.45.";

class Ormanns : public TIdentFixture {
 protected:
  void SetUp() override {
    SetGain(1, 10);
    for (orb::TRealEdit* f : Fields()) f->SetValue(7);
  }
  std::vector<orb::TRealEdit*> Fields() {
    return {&state.TtOrmannEdit, &state.T1OrmannEdit, &state.T2OrmannEdit, &state.FQSOrmannEdit,
            &state.MeanErrorOrmannEdit};
  }
  std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    for (orb::TRealEdit* f : Fields()) texts.push_back(f->Text());
    return texts;
  }
};

TEST_F(Ormanns, RatioOfExactlyPointFortyFiveGivesEqualConstants) {
  // Final value 10; the samples meet 3 at index 10 and 7 at index 21, so
  // t30 = 9 and t70 = 20 (the time of the sample before).
  Fill(Ladder({{0, 0}, {10, 3}, {21, 7}, {31, 10}}));
  OrmannsButtonClick(state);
  ASSERT_TRUE(sink.Messages.empty()) << LastMessage();
  EXPECT_FALSE(sink.Busy);
  // T1 = 5/12 t70 = 8.333; T2 = 5/6 t70 - 8.333 from the value the field shows.
  std::vector<std::string> texts = Texts();
  texts.resize(3);
  EXPECT_EQ(texts, (std::vector<std::string>{"0", "8.333", "8.334"}));
  EXPECT_EQ(state.FModelOutput.Count(), state.FNormTime.Count());
  EXPECT_EQ(state.FModelTime.Count(), state.FNormTime.Count());
  EXPECT_NE(state.FQSOrmannEdit.Text(), "7");
}

TEST_F(Ormanns, DeadTimeIsOneStepBeforeTheFirstRise) {
  // The rise starts after sample 4; 1e-4 of the final value is reached at 5.
  Fill(Ladder({{0, 0}, {4, 0}, {14, 3}, {25, 7}, {35, 10}}));
  ASSERT_EQ(CalcOrmanns(state), 0);
  EXPECT_EQ(state.TtOrmannEdit.Text(), "4");
  EXPECT_EQ(state.T1OrmannEdit.Text(), "8.333");  // t30 = 13 - 4, t70 = 24 - 4
}

TEST_F(Ormanns, FirstSampleAboveTheThresholdGivesNoDeadTime) {
  Fill(Ladder({{0, 0.5L}, {10, 3}, {21, 7}, {31, 10}}));
  ASSERT_EQ(CalcOrmanns(state), 0);
  EXPECT_EQ(state.TtOrmannEdit.Text(), "0");
}

TEST_F(Ormanns, IntervalLyingFlatOnTheLevelGivesItsStart) {
  // Samples 0 and 1 both sit on 30 % of the final value: t30 = t[0] = 0, t70 = 11.
  // The ratio 0 leaves T2 negative: the model as the formulas give it, and in
  // measured mode refused once T1 is known.
  Fill(Ladder({{0, 3}, {1, 3}, {12, 7}, {22, 10}}));
  ASSERT_EQ(CalcOrmanns(state), 0);
  EXPECT_EQ(state.T1OrmannEdit.Text(), "10.73");   // (5/6 t70 + 5/3 t70 sqrt(0.45)) / 2
  EXPECT_EQ(state.T2OrmannEdit.Text(), "-1.563");  // 5/6 t70 - T1, of T1 as shown
  state.MeasuredMode = true;
  ASSERT_EQ(CalcOrmanns(state), kOrmannsNegativeLag);
}

struct FailureCase {
  const char* name;
  std::vector<float> y;
  int type;
  const char* message;
};

class OrmannsFailure : public Ormanns, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(OrmannsFailure, ReportsAndKeepsFieldsAndCurve) {
  const FailureCase& c = GetParam();
  Fill(c.y);
  state.CheckPlantType(c.type);
  OrmannsButtonClick(state);
  EXPECT_EQ(sink.Messages, std::vector<std::string>{c.message});
  ExpectInformationBoxes();
  EXPECT_FALSE(sink.Busy);
  EXPECT_EQ(Texts(), std::vector<std::string>(5, "7"));
  EXPECT_EQ(state.FModelOutput.Count(), 0);
}

const std::vector<float> kEqualConstants = Ladder({{0, 0}, {10, 3}, {21, 7}, {31, 10}});

INSTANTIATE_TEST_SUITE_P(
    Cases, OrmannsFailure,
    ::testing::Values(
        FailureCase{"WithoutSelfRegulation", kEqualConstants, 2, kUnsuitableTypeText},
        FailureCase{"UnknownType", kEqualConstants, 3, kUnsuitableTypeText},
        FailureCase{"NineSamples", {0, 1, 2, 3, 4, 5, 6, 7, 8}, 1, kTooFewValuesText},
        FailureCase{"NegativeFinalValue", {0, 1, 2, 3, 4, 5, 6, 7, 8, -1}, 1, kNegativeGainText},
        // 0.7 of the final value lies only in the last interval, which the
        // search does not reach.
        FailureCase{"SeventyPercentNotFound",
                    {0, 0.1f, 0.2f, 0.3f, 0.4f, 0.45f, 0.5f, 0.55f, 0.5f, 0.6f, 1.9f},
                    1,
                    kTooFewValuesText},
        // t30 = 10, t70 = 20.
        FailureCase{"RatioAbovePointFortyFive", Ladder({{0, 0}, {11, 3}, {21, 7}, {31, 10}}), 1,
                    kRatioText}),
    [](const auto& info) { return info.param.name; });

TEST_F(Ormanns, SeventyPercentAtTheDeadTimeIsANumericalFailure) {
  // Times from -1: the 70 % crossing lies at t = 0, the dead time, so t30/t70
  // has no value.
  const std::vector<float> y = Ladder({{0, 0}, {1, 3}, {2, 7}, {3, 10}});
  Fill(
      static_cast<int>(y.size()), [&](int i) { return y[i]; }, 1, -1);
  OrmannsButtonClick(state);
  EXPECT_EQ(sink.Messages, std::vector<std::string>{kNumericalText});
  EXPECT_EQ(Texts(), std::vector<std::string>(5, "7"));
}

TEST_F(Ormanns, RecoversAnExactPT2TtResponse) {
  // T1 = 10, T2 = 2, Tt = 5.
  Fill(
      2001, [](int i) { return 10 * PT2TtResponse(i * 0.05L, 10, 2, 5); }, 0.05L);
  OrmannsButtonClick(state);
  ASSERT_TRUE(sink.Messages.empty()) << LastMessage();
  // 1e-4 of the final value is reached 0.1 after the true dead time; the
  // crossing rule takes the fraction from the upper sample.
  EXPECT_EQ(state.TtOrmannEdit.Text(), "5.05");
  EXPECT_EQ(state.T1OrmannEdit.Text(), "10.04");
  EXPECT_EQ(state.T2OrmannEdit.Text(), "1.825");
  EXPECT_EQ(state.FModelOutput.Count(), 2001);
  EXPECT_LT(state.MeanErrorOrmannEdit.GetValue(), 0.05);
}

// Below t30/t70 = 0.3027 the formulas give T2 < 0, a model with an unstable
// pole: the command refuses it and leaves the previous model and the fit.
TEST_F(Ormanns, NegativeTimeConstantIsRefusedOnAMeasuredLog) {
  state.MeasuredMode = true;
  Fill(
      1001, [](int i) { return i * 0.1L <= 2 ? 0 : 10 * (1 - std::exp(-(i * 0.1L - 2) / 5)); },
      0.1L);
  state.FModelTime.Add(1);
  state.FModelOutput.Add(1);
  OrmannsButtonClick(state);
  ASSERT_EQ(sink.Messages.size(), 1u);
  EXPECT_EQ(sink.Messages[0],
            "Parameter konnten nicht ermittelt werden: t30/t70 < 0.3027 ergibt eine negative "
            "Zeitkonstante T2. Die Antwort steigt steiler an als die eines P-T2-Tt-Modells. "
            "Nehmen Sie Strejc oder Küpfmüller.");
  EXPECT_EQ(state.FModelOutput.Count(), 1);
  EXPECT_EQ(state.T2OrmannEdit.Text(), "7");
  EXPECT_EQ(state.FQSOrmannEdit.Text(), "7");
}

TEST_F(Ormanns, RefusedDeadTimeLeavesEmptyListsAndNoFit) {
  // Grid step 0.01: a dead time of 3 is more than 200 steps.
  Fill(
      2001, [](int i) { return 10 * PT2TtResponse(i * 0.01L, 1, 0.5L, 3); }, 0.01L);
  state.FModelTime.Add(1);
  state.FModelOutput.Add(1);
  OrmannsButtonClick(state);
  ASSERT_EQ(sink.Messages.size(), 1u);
  // The simulation's refusal is a stop box under "Fehler" (without the string
  // library its fallback text).
  EXPECT_EQ(sink.Boxes[0].Flags, unsigned{orb::kMbIconStop});
  EXPECT_EQ(sink.Boxes[0].Caption, "Fehler");
  EXPECT_EQ(state.FModelOutput.Count(), 0);
  EXPECT_EQ(state.FModelTime.Count(), 0);
  EXPECT_EQ(state.FQSOrmannEdit.Text(), "7");
}

TEST_F(Ormanns, TopCoefficientZeroIsSimulatedAsTheLowerOrder) {
  Fill(50, [](int i) { return 1 - std::exp(-i / 5.0L); });
  orb::TTransferModel model = LagModel(1, {1, 5, 0}, 0);
  SimulatedModelCommand(state, model, state.FQSOrmannEdit, state.MeanErrorOrmannEdit);
  EXPECT_TRUE(sink.Messages.empty()) << LastMessage();

  model.DenDegree = 1;
  orb::TSingleList time, output;
  bool overflow = false;
  ASSERT_EQ(orb::SimulateModel(model, 50, time, 49, output, overflow),
            orb::TSimulResult::kCompleted);
  ASSERT_EQ(state.FModelOutput.Count(), 50);
  for (int32_t i = 0; i < 50; ++i) EXPECT_EQ(state.FModelOutput[i], output[i]) << i;
  EXPECT_NE(state.FQSOrmannEdit.Text(), "7");
}

}  // namespace
}  // namespace velmora::test
