#include <cmath>

#include "identification/IdentTestSupport.h"
#include "identification/VelmoraIdent.h"
#include "identification/VelmoraMethodTools.h"

namespace velmora::test {
namespace {

constexpr const char* kTooSmallText = "Parameter konnten nicht ermittelt werden: Tg/Tu zu klein.";
constexpr const char* kTooLargeText = "Parameter konnten nicht ermittelt werden: Tg/Tu zu groß.";
constexpr const char* kSelfRegulationText =
    "Parameter konnten nicht ermittelt werden: Das Tu/Tg-Verfahren ist nur für Strecken mit "
    "Ausgleich anwendbar.";

// 0 up to sample a, then a rise of 1 per sample up to the whole part of the
// level, then the level. The steepest five-point estimate is 13/12 at a + 1,
// so Tu = a + 1/13 and Tg = 12/13 level.
std::vector<float> KinkedRamp(int a, long double level) {
  std::vector<float> y(a, 0.0f);
  const int whole = static_cast<int>(level);
  for (int i = 0; i <= whole; ++i) y.push_back(static_cast<float>(i));
  y.insert(y.end(), 12, static_cast<float>(level));
  return y;
}

// The level that gives the ratio Tg/Tu = r with a = 10.
long double LevelFor(long double r) {
  return r * 131 / 12;
}

class TuTg : public TIdentFixture {
 protected:
  void SetUp() override {
    SetGain(1, 1);
    for (orb::TRealEdit* f : Fields()) f->SetValue(7);
  }
  std::vector<orb::TRealEdit*> Fields() {
    return {&state.TuTuTgEdit, &state.TgTuTgEdit,  &state.TgTuEdit,         &state.T1TuTgEdit,
            &state.T2TuTgEdit, &state.FQSTuTgEdit, &state.MeanErrorTuTgEdit};
  }
  std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    for (orb::TRealEdit* f : Fields()) texts.push_back(f->Text());
    return texts;
  }
};

struct RatioCase {
  const char* name;
  long double ratio;
  const char* message;  // nullptr: success
  // Tu, Tg, Tg/Tu, T1, T2 as the fields show them.
  std::vector<std::string> texts;
};

class TuTgRatio : public TuTg, public ::testing::WithParamInterface<RatioCase> {};

TEST_P(TuTgRatio, LooksUpTheRisingRowsOrRefuses) {
  const RatioCase& c = GetParam();
  Fill(KinkedRamp(10, LevelFor(c.ratio)));
  PT1T2TuTgButtonClick(state);
  std::vector<std::string> texts = Texts();
  texts.resize(5);
  EXPECT_EQ(texts, c.texts);
  if (c.message) {
    EXPECT_EQ(sink.Messages, std::vector<std::string>{c.message});
    ExpectInformationBoxes();
    EXPECT_EQ(state.FQSTuTgEdit.Text(), "0");
    EXPECT_EQ(state.MeanErrorTuTgEdit.Text(), "0");
    EXPECT_EQ(state.FModelOutput.Count(), 0);
  } else {
    EXPECT_TRUE(sink.Messages.empty());
    EXPECT_EQ(state.FModelOutput.Count(), state.FNormTime.Count());
    EXPECT_EQ(state.FModelOutput[0], 0.0f);
    EXPECT_NE(state.FQSTuTgEdit.Text(), "7");
  }
}

// T1 = Tg / A and T2 = T1 B, each from the value the field shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, TuTgRatio,
    ::testing::Values(
        RatioCase{"Below965", 9.64L, kTooSmallText, {"10.08", "97.14", "9.64", "0", "0"}},
        // Rows 10 and 11 with f = 0: A = 2.7, B = 0.99.
        RatioCase{"At965", 9.65L, nullptr, {"10.08", "97.24", "9.65", "36.01", "35.65"}},
        // Rows 10 and 11 with f = 1, not the falling rows 8 and 9: A = 2.87, B = 1.11.
        RatioCase{"At966", 9.66L, nullptr, {"10.08", "97.34", "9.66", "33.92", "37.65"}},
        // Rows 20 and 21 with f = 1: A = 12.92, B = 10.
        RatioCase{"At2009", 20.09L, nullptr, {"10.08", "202.4", "20.09", "15.67", "156.7"}},
        RatioCase{"Above2009", 20.1L, kTooLargeText, {"10.08", "202.5", "20.1", "0", "0"}}),
    [](const auto& info) { return info.param.name; });

TEST(TuTgTable, InterpolatesBetweenNeighbours) {
  long double a = 0, b = 0;
  ASSERT_TRUE(LookupTuTg(10.35L, a, b));  // rows 12 and 13 with f = 1
  EXPECT_NEAR(static_cast<double>(a), 4.0, 1e-15);
  EXPECT_NEAR(static_cast<double>(b), 2.0, 1e-15);
  ASSERT_TRUE(LookupTuTg(15.835L, a, b));  // halfway between rows 17 and 18
  EXPECT_NEAR(static_cast<double>(a), 9.135, 1e-12);
  EXPECT_NEAR(static_cast<double>(b), 6.5, 1e-12);
  EXPECT_FALSE(LookupTuTg(9.64L, a, b));
  EXPECT_FALSE(LookupTuTg(20.1L, a, b));
}

TEST_F(TuTg, ZeroResponseIsRejectedAsTooSmall) {
  Fill(20, [](int) { return 0; });
  PT1T2TuTgButtonClick(state);
  EXPECT_EQ(LastMessage(), kTooSmallText);
  // Every slope is 0, so s = 1e-10; the last sample wins the tie: Tu = 17.
  EXPECT_EQ(Texts(), (std::vector<std::string>{"17", "0", "0", "0", "0", "0", "0"}));
}

TEST_F(TuTg, TangentCrossingZeroBeforeTheStartGivesTinyTu) {
  // A rise from 5 with its steepest estimate 12.5/12 at the end of the rise.
  std::vector<float> y;
  for (int i = 0; i <= 20; ++i) y.push_back(5.0f + i);
  y.insert(y.end(), 10, 25.5f);
  Fill(y);
  PT1T2TuTgButtonClick(state);
  EXPECT_EQ(LastMessage(), kTooLargeText);
  EXPECT_EQ(state.TuTuTgEdit.Text(), "1E-10");
}

TEST_F(TuTg, LaterOfTwoEqualSlopesDefinesTheTangent) {
  // Two rises with the same kink at their starts (samples 6 and 21).
  std::vector<float> y(5, 0.0f);
  for (int i = 0; i <= 5; ++i) y.push_back(static_cast<float>(i));
  y.insert(y.end(), 10, 5.5f);
  for (int i = 1; i <= 5; ++i) y.push_back(5.5f + i);
  y.insert(y.end(), 10, 11);
  Fill(y);
  CalcTuTg(state);
  // w = 21 with y[w] = 6.5: Tu = 21 - 6.5 * 12/13 = 15 (the first would give 5.077).
  EXPECT_EQ(state.TuTuTgEdit.Text(), "15");
}

struct FailureCase {
  const char* name;
  int n;
  float last;
  int type;
  const char* message;
};

class TuTgFailure : public TuTg, public ::testing::WithParamInterface<FailureCase> {};

// The common refusals zero T1, T2 and the fit fields and leave the rest.
TEST_P(TuTgFailure, ZeroesResultsAndKeepsTheTangentFields) {
  const FailureCase& c = GetParam();
  Fill(c.n, [&](int i) { return i + 1 < c.n ? i : c.last; });
  state.CheckPlantType(c.type);
  PT1T2TuTgButtonClick(state);
  EXPECT_EQ(sink.Messages, std::vector<std::string>{c.message});
  ExpectInformationBoxes();
  EXPECT_EQ(Texts(), (std::vector<std::string>{"7", "7", "7", "0", "0", "0", "0"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TuTgFailure,
    ::testing::Values(FailureCase{"NineSamples", 9, 8, 1, kTooFewValuesText},
                      FailureCase{"NegativeFinalValue", 20, -1, 1, kNegativeGainText},
                      FailureCase{"UnknownType", 20, 19, 3, kUnsuitableTypeText},
                      // The model needs a final value; the checks before come first.
                      FailureCase{"WithoutSelfRegulation", 20, 19, 2, kSelfRegulationText},
                      FailureCase{"NineSamplesWithoutSelfRegulation", 9, 8, 2, kTooFewValuesText},
                      FailureCase{"NegativeWithoutSelfRegulation", 20, -1, 2, kNegativeGainText}),
    [](const auto& info) { return info.param.name; });

TEST_F(TuTg, ZeroStepWidthIsANumericalFailure) {
  for (int type : {1, 2}) {
    sink.Messages.clear();
    Fill(
        20, [](int i) { return i; }, 0);
    state.CheckPlantType(type);
    PT1T2TuTgButtonClick(state);
    EXPECT_EQ(sink.Messages, std::vector<std::string>{kNumericalText}) << type;
    EXPECT_EQ(Texts(), (std::vector<std::string>{"7", "7", "7", "0", "0", "0", "0"}));
  }
}

TEST_F(TuTg, ExactPT1T2ResponseGivesATableModel) {
  // T1 = 10, T2 = 5; the tangent method is approximate, the model must still
  // follow the response closely.
  Fill(
      2001,
      [](int i) {
        const long double t = i * 0.05L;
        return 1 - 2 * std::exp(-t / 10) + std::exp(-t / 5);
      },
      0.05L);
  PT1T2TuTgButtonClick(state);
  ASSERT_TRUE(sink.Messages.empty()) << LastMessage();
  const long double t1 = state.T1TuTgEdit.GetValue(), t2 = state.T2TuTgEdit.GetValue();
  EXPECT_NEAR(static_cast<double>(t1 + t2), 15.0, 1.5);
  EXPECT_LT(state.MeanErrorTuTgEdit.GetValue(), 0.02);
}

}  // namespace
}  // namespace velmora::test
