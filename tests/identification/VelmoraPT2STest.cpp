#include <cmath>

#include "identification/IdentTestSupport.h"
#include "identification/VelmoraIdent.h"

namespace velmora::test {
namespace {

// Two clean overshoots above the last value 1: crossings at 1.5 and 5.5,
// maxima of 0.5 at t = 2 and 0.25 at t = 6.
const std::vector<float> kTwoOvershoots = {0,     0.5f, 1.5f, 1.2f, 0.8f, 0.9f,
                                           1.25f, 1.1f, 1,    1,    1,    1};

class PT2S : public TIdentFixture {
 protected:
  void SetUp() override {
    SetGain(1, 1);
    for (orb::TRealEdit* f :
         {&state.MP1Edit, &state.MP2Edit, &state.TauEdit, &state.DEdit, &state.w0Edit})
      f->SetValue(7);
  }
  // The texts of Tau, MP1, MP2, D and w0.
  std::vector<std::string> Texts() {
    return {state.TauEdit.Text(), state.MP1Edit.Text(), state.MP2Edit.Text(), state.DEdit.Text(),
            state.w0Edit.Text()};
  }
};

TEST_F(PT2S, TwoOvershootsGiveDecrementAndPeriod) {
  Fill(kTwoOvershoots);
  PT2SButtonClick(state);
  EXPECT_TRUE(sink.Messages.empty());
  // ln 2 / sqrt(ln^2 2 + 4 pi^2) = 0.10965..., (2 pi / 4) / sqrt(1 - D^2) = 1.5803...
  EXPECT_EQ(Texts(), (std::vector<std::string>{"  4.00", "0.5", "0.25", "0.1097", "1.58"}));
  ASSERT_EQ(state.FModelOutput.Count(), 12);
  EXPECT_EQ(state.FModelTime[11], state.FNormTime[11]);
  EXPECT_EQ(state.FModelOutput[0], 0.0f);
}

TEST_F(PT2S, GrowingOscillationGivesNegativeDamping) {
  std::vector<float> y = {0, 0.5f, 1.25f, 1.1f, 0.8f, 0.9f, 1.5f, 1.2f, 1, 1, 1, 1};
  Fill(y);
  PT2SButtonClick(state);
  EXPECT_TRUE(sink.Messages.empty());
  // A negative D lies outside the field's range and reads back unrounded.
  EXPECT_EQ(state.DEdit.Text(), "-0.1097");
  EXPECT_NEAR(static_cast<double>(state.DEdit.GetValue()), -0.10965258099938508, 1e-15);
  // The model grows: its deviation from K after one period exceeds the first.
  const long double w0 = state.w0Edit.GetValue();
  const long double d = state.DEdit.GetValue();
  EXPECT_GT(std::exp(-d * w0 * 11), 1);
}

TEST_F(PT2S, PlateauAfterARiseCountsAsAMaximum) {
  // The first maximum is the plateau at t = 2 and 3.
  std::vector<float> y = {0, 0.5f, 1.5f, 1.5f, 0.8f, 1.25f, 1.1f, 1, 1, 1, 1, 1};
  Fill(y);
  ASSERT_EQ(CalcPT2S(state), 0);
  EXPECT_EQ(state.MP1Edit.Text(), "0.5");
  EXPECT_EQ(state.MP2Edit.Text(), "0.25");
  EXPECT_EQ(state.TauEdit.Text(), "  3.00");
}

TEST_F(PT2S, SampleOnTheFinalValueCountsAsBelow) {
  std::vector<float> y = {0, 1, 1.5f, 1.2f, 0.8f, 1, 1.25f, 1.1f, 1, 1, 1, 1};
  Fill(y);
  ASSERT_EQ(CalcPT2S(state), 0);
  EXPECT_EQ(state.TauEdit.Text(), "  4.00");  // crossings between 1, 2 and 5, 6
}

constexpr const char* kNoOvershootText =
    "Parameter konnten nicht ermittelt werden: Kein Überschwingen gefunden. Die Sprungantwort "
    "muss mindestens zweimal über ihren Endwert schwingen.";

struct FailureCase {
  const char* name;
  std::vector<float> y;
  bool typeUnknown;
  int code;
  const char* message;
  const char* tauText;  // what TauEdit shows afterwards
};

class PT2SFailure : public PT2S, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(PT2SFailure, ReportsAndKeepsFields) {
  const FailureCase& c = GetParam();
  Fill(c.y);
  if (c.typeUnknown) state.CheckPlantType(3);
  state.FModelOutput.Add(3);
  state.FModelTime.Add(3);
  PT2SButtonClick(state);
  EXPECT_EQ(sink.Messages, std::vector<std::string>{c.message});
  ExpectInformationBoxes();
  EXPECT_EQ(Texts(), (std::vector<std::string>{c.tauText, "7", "7", "7", "7"}));
  EXPECT_EQ(state.FModelOutput.Count(), 1);
  EXPECT_EQ(state.FModelTime.Count(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PT2SFailure,
    ::testing::Values(
        FailureCase{"UnknownType", kTwoOvershoots, true, -3, kUnsuitableTypeText, "7"},
        FailureCase{"NineSamples",
                    {0, 0.5f, 1.5f, 1.2f, 0.8f, 0.9f, 1.25f, 1.1f, 1},
                    false,
                    -1,
                    kTooFewValuesText,
                    "7"},
        FailureCase{"LastSampleBelowZero",
                    {0, 0.5f, 1.5f, 1.2f, 0.8f, 0.9f, 1.25f, 1.1f, 1, 1, 1, -0.01f},
                    false,
                    -2,
                    kNegativeGainText,
                    "7"},
        FailureCase{"OneOvershoot",
                    {0, 0.5f, 1.2f, 1, 1, 1, 1, 1, 1, 1, 1, 1},
                    false,
                    -5,
                    kNoOvershootText,
                    "7"},
        FailureCase{"Aperiodic",
                    {0, 0.2f, 0.5f, 0.7f, 0.8f, 0.9f, 0.95f, 0.98f, 0.99f, 1, 1, 1},
                    false,
                    -5,
                    kNoOvershootText,
                    "7"},
        // A bump during the rise is the first maximum, below the final value:
        // MP1 < 0 < MP2 and the logarithm fails after Tau has been shown.
        FailureCase{"BumpBeforeFirstCrossing",
                    {0, 0.3f, 0.5f, 0.4f, 0.8f, 1.5f, 1.25f, 0.9f, 1.25f, 1.1f, 1, 1, 1},
                    false,
                    -4,
                    kNumericalText,
                    "  3.00"}),
    [](const auto& info) { return info.param.name; });

// A pure P-T2 response with D = 0.2 and w0 = 2, sampled finely until settled.
TEST_F(PT2S, RecoversDampingAndFrequencyOfAnExactResponse) {
  const long double d = 0.2L, w0 = 2, wd = w0 * std::sqrt(1 - d * d);
  const long double phi = std::atan(d / std::sqrt(1 - d * d));
  const long double dt = 0.001L;
  Fill(
      40001,
      [&](int i) {
        const long double t = i * dt;
        return 1 - std::exp(-d * w0 * t) / std::sqrt(1 - d * d) * std::cos(wd * t - phi);
      },
      dt);
  PT2SButtonClick(state);
  EXPECT_TRUE(sink.Messages.empty());
  EXPECT_NEAR(static_cast<double>(state.DEdit.GetValue()), 0.2, 5e-4);
  EXPECT_NEAR(static_cast<double>(state.w0Edit.GetValue()), 2.0, 2e-3);
  EXPECT_EQ(state.TauEdit.Text(), "  3.21");  // 2 pi / wd = 3.2064
  EXPECT_LT(state.FQSPT2SEdit.GetValue(), 1e-3);
}

}  // namespace
}  // namespace velmora::test
