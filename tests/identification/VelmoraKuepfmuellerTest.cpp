#include <cmath>

#include "identification/IdentTestSupport.h"
#include "identification/VelmoraFrame.h"
#include "identification/VelmoraIdent.h"

namespace velmora::test {
namespace {

// Two identical ramps; the five-point slope peaks at 13/12 at centres 3, 6, 12 and 15.
const std::vector<float> kTwoRamps = {0, 0, 0, 1, 2,  3,  4,  5,  5,  5,  5,  5,
                                      6, 7, 8, 9, 10, 10, 10, 10, 10, 10, 10, 10};

struct PreconditionCase {
  const char* name;
  int type;
  int n;
  float last;
  int code;
  const char* message;
};

class KuepfmuellerPreconditions : public TIdentFixture,
                                  public ::testing::WithParamInterface<PreconditionCase> {};

TEST_P(KuepfmuellerPreconditions, RefuseWithoutTouchingTheFields) {
  const PreconditionCase& c = GetParam();
  Fill(c.n, [&](int i) { return i + 1 < c.n ? i : c.last; });
  state.CheckPlantType(c.type);
  state.TuEdit.SetValue(7);
  state.TgEdit.SetValue(8);
  EXPECT_EQ(CalcKuepfmueller(state), c.code);
  Button10Click(state);
  ASSERT_EQ(sink.Messages.size(), 1u);
  EXPECT_EQ(sink.Messages[0], c.message);
  ExpectInformationBoxes();
  EXPECT_EQ(state.TuEdit.Text(), "7");
  EXPECT_EQ(state.TgEdit.Text(), "8");
  EXPECT_EQ(state.FModelOutput.Count(), 0);
  EXPECT_FALSE(sink.Busy);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KuepfmuellerPreconditions,
    ::testing::Values(PreconditionCase{"Unknown", 3, 20, 20, -3, kUnsuitableTypeText},
                      PreconditionCase{"NineSamples", 1, 9, 9, -1, kTooFewValuesText},
                      PreconditionCase{"NegativeLast", 1, 20, -1, -2, kNegativeGainText},
                      // Without self-regulation a flat end has no final slope.
                      PreconditionCase{"FlatEndWithoutSelfRegulation", 2, 20, 18, -4,
                                       kNumericalText}),
    [](const auto& info) { return info.param.name; });

TEST_F(TIdentFixture, KuepfmuellerZeroStepWidthIsANumericalFailure) {
  Fill(
      20, [](int i) { return i; }, 0);
  state.CheckPlantType(1);
  EXPECT_EQ(CalcKuepfmueller(state), -4);
  EXPECT_EQ(state.TuEdit.Text(), "0.00");
}

TEST_F(TIdentFixture, KuepfmuellerTakesTheLastOfEqualSlopes) {
  // Centre 15: t* = 15, y* = 9, so Tu = 15 - 9 * 12/13 and Tg = 10 * 12/13.
  for (long double t0 : {0.0L, 0.25L}) {
    SCOPED_TRACE(static_cast<double>(t0));
    Fill(
        static_cast<int>(kTwoRamps.size()), [](int i) { return kTwoRamps[i]; }, 1, t0);
    state.CheckPlantType(1);
    EXPECT_EQ(CalcKuepfmueller(state), 0);
    // The inflection time is index times step whatever the first sample's time.
    EXPECT_EQ(state.TuEdit.Text(), "6.692");
    EXPECT_EQ(state.TgEdit.Text(), "9.231");
    EXPECT_TRUE(state.TgEdit.Enabled);
  }
}

TEST_F(TIdentFixture, KuepfmuellerClampsTuAtTheStart) {
  // A constant output has no slope: s_max becomes 1e-10.
  Fill(20, [](int) { return 1; });
  state.CheckPlantType(1);
  EXPECT_EQ(CalcKuepfmueller(state), 0);
  EXPECT_EQ(state.TuEdit.Text(), "1E-10");
  EXPECT_EQ(state.TgEdit.Text(), "1E10");

  // Without dead time the tangent at the first centre meets 0 before t = 0.
  Fill(100, [](int i) { return 1 - std::exp(-0.1L * i); });
  EXPECT_EQ(CalcKuepfmueller(state), 0);
  EXPECT_EQ(state.TuEdit.Text(), "1E-10");
}

TEST_F(TIdentFixture, KuepfmuellerWithoutSelfRegulationKeepsTg) {
  // A ramp of slope 0.5 from t = 5: the steepest slope 6.5/12 at the kink (t* = 6,
  // y* = 0.5) and the final slope 0.5 give Tu = 6 - 0.5 / 0.5.
  Fill(30, [](int i) { return i > 5 ? 0.5L * (i - 5) : 0; });
  SetGain(1, 1);
  state.CheckPlantType(2);
  state.TgEdit.SetValue(3);
  Button10Click(state);
  EXPECT_TRUE(sink.Messages.empty());
  EXPECT_EQ(state.TuEdit.Text(), "5");
  EXPECT_EQ(state.TgEdit.Text(), "3");
  EXPECT_FALSE(state.TgEdit.Enabled);
  ASSERT_EQ(state.FModelOutput.Count(), 30);
  EXPECT_EQ(state.FModelOutput[5], 0);
  EXPECT_FLOAT_EQ(state.FModelOutput[8], 1 - std::exp(-1.0f));
}

// Without self-regulation Tg stays 0; the message names the check box that
// helps, or, with the integral part already pulled out, the parameters.
TEST_F(TIdentFixture, KuepfmuellerModelWithTgZeroLeavesNoCurve) {
  const struct {
    int type;
    bool icb;
    const char* message;
  } cases[] = {
      {2, false,
       "Das Modell lässt sich für eine Strecke ohne Ausgleich nicht berechnen. Setzen Sie unter "
       "„Analyse“ das Häkchen „I-Anteil herausziehen“ und ermitteln Sie den Streckentyp erneut."},
      {2, true,
       "Das Modell lässt sich mit diesen Parametern nicht berechnen. Prüfen Sie die Parameter."},
  };
  for (const auto& c : cases) {
    sink.Messages.clear();
    Fill(30, [](int i) { return i > 5 ? 0.5L * (i - 5) : 0; });
    SetGain(1, 1);
    state.CheckPlantType(c.type);
    state.ICB = c.icb;
    state.TgEdit.SetValue(0);
    Button10Click(state);
    EXPECT_EQ(sink.Messages, std::vector<std::string>{c.message}) << c.icb;
    EXPECT_EQ(state.FModelTime.Count(), 0);
    EXPECT_EQ(state.FModelOutput.Count(), 0);
  }
}

TEST_F(TIdentFixture, KuepfmuellerModelCountsTheSamplesBeforeTheDeadTime) {
  Fill(static_cast<int>(kTwoRamps.size()), [](int i) { return kTwoRamps[i]; });
  SetGain(1, 10);
  Button10Click(state);
  ASSERT_EQ(state.FModelOutput.Count(), static_cast<int32_t>(kTwoRamps.size()));
  long double fqs = 0, sum = 0;
  for (int i = 0; i < state.FModelOutput.Count(); ++i) {
    EXPECT_EQ(state.FModelTime[i], state.FNormTime[i]);
    const long double e = static_cast<long double>(kTwoRamps[i]) - state.FModelOutput[i];
    fqs += e * e;
    sum += std::fabs(e);
  }
  EXPECT_EQ(state.FModelOutput[6], 0);  // before Tu = 6.692
  EXPECT_NEAR(state.FQSKuepfEdit.GetValue(), fqs, fqs * 1e-3);
  EXPECT_NEAR(state.MeanErrorKuepfEdit.GetValue(), sum / 24, sum / 24 * 1e-3);

  // A refused command keeps the curve and the fit fields.
  const std::string fqsText = state.FQSKuepfEdit.Text();
  state.CheckPlantType(3);
  Button10Click(state);
  EXPECT_EQ(state.FModelOutput.Count(), 24);
  EXPECT_EQ(state.FQSKuepfEdit.Text(), fqsText);
}

// An exact P-T1-Tt response with Tt = 2, T1 = 5 that has reached its final value.
long double ExactPT1Tt(int i) {
  const long double t = static_cast<float>(i * 0.1L);
  return t < 2 ? 0 : 1 - std::exp(-(t - 2) / 5);
}

TEST_F(TIdentFixture, StrejcRecoversAnExactPT1TtResponse) {
  Fill(2001, ExactPT1Tt, 0.1L);
  ASSERT_EQ(state.FNormOutput[2000], 1.0f);
  SetGain(1, 1);
  state.StatusText = "Rechne...";
  Button11Click(state);
  EXPECT_TRUE(sink.Messages.empty());
  EXPECT_EQ(state.TtEdit.Text(), "2");
  EXPECT_EQ(state.T1Edit.Text(), "5");
  // The model curve is the measured one: both fit measures are 0.
  ASSERT_EQ(state.FModelOutput.Count(), 2001);
  EXPECT_EQ(state.FQSStrejcEdit.Text(), "0");
  EXPECT_EQ(state.MeanErrorStrejcEdit.Text(), "0");
  EXPECT_EQ(state.StatusText, "Fertig.");
  EXPECT_EQ(state.FMarker1Time, 2);
  EXPECT_EQ(state.FMarker1Value, 0);
  EXPECT_EQ(state.FMarker2Time, 7);
  EXPECT_EQ(state.FMarker2Value, 1);
}

TEST_F(TIdentFixture, StrejcUsesTheLastBracketingSamplesAndTheReadBackT1) {
  // 20 %: the last bracket is at t = 4 (y = 0.25); 80 %: at t = 6 (y = 0.85).
  // T1 = 2 / ln(0.75 / 0.15) = 1.2427 shows 1.243; Tt = 4 + 1.243 ln 0.75 = 3.6424,
  // where the unrounded T1 would give 3.6425.
  Fill({0, 0.1f, 0.3f, 0.1f, 0.25f, 0.5f, 0.85f, 0.9f, 1, 1, 1});
  EXPECT_EQ(CalcStrejc(state), kResultOk);
  EXPECT_EQ(state.T1Edit.Text(), "1.243");
  EXPECT_EQ(state.TtEdit.Text(), "3.642");
}

TEST_F(TIdentFixture, StrejcFailuresShowZeroFields) {
  struct Case {
    const char* name;
    std::vector<float> y;
  };
  const Case cases[] = {
      {"TwoSamples", {0, 1}},
      // Both points on the sample at index 4: ln 1 = 0.
      {"SameSample", {0, 0, 0, 0.1f, 0.9f, 1, 1, 1, 1, 1}},
      // A negative last value: no sample brackets -20 %.
      {"NoPoint", {0, 0, 0, 0, 0, 0, 0, 0, 0, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sink.Messages.clear();
    state.T1Edit.SetValue(3);
    state.TtEdit.SetValue(4);
    Fill(c.y);
    Button11Click(state);
    ASSERT_EQ(sink.Messages.size(), 1u);
    EXPECT_EQ(sink.Messages[0], "Parameter konnten nicht ermittelt werden.");
    if (c.y.size() >= 3) {
      EXPECT_EQ(state.T1Edit.Text(), "0");
      EXPECT_EQ(state.TtEdit.Text(), "0");
    }
  }
}

TEST_F(TIdentFixture, StrejcWithTheOutputHiddenOnlyWritesTheParameters) {
  Fill(2001, ExactPT1Tt, 0.1L);
  SetGain(1, 1);
  state.FQSStrejcEdit.SetValue(9);
  state.ToolButton5Down = false;
  state.StatusText = "Rechne...";
  Button11Click(state);
  EXPECT_EQ(state.T1Edit.Text(), "5");
  EXPECT_EQ(state.FQSStrejcEdit.Text(), "9");
  EXPECT_EQ(state.FModelOutput.Count(), 0);
  EXPECT_EQ(state.StatusText, "Rechne...");
  EXPECT_EQ(state.FMarker2Time, 1000);
}

}  // namespace
}  // namespace velmora::test
