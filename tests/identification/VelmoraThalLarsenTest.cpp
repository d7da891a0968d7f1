#include <cmath>

#include "identification/IdentTestSupport.h"
#include "identification/StepResponses.h"
#include "identification/VelmoraIdent.h"
#include "identification/VelmoraMethodTools.h"

namespace velmora::test {
namespace {

constexpr const char* kNotApplicableText =
    "Parameter konnten nicht ermittelt werden: Verfahren nicht anwendbar.";

// Final value 10; the samples meet 1, 4 and 8 exactly, so T10 = a,
// T40 = a + d40 and T80 = a + d80 (each the time of the sample before).
std::vector<float> ShapeRecord(int a, int d40, int d80) {
  return Ladder({{0, 0}, {a + 1, 1}, {a + 1 + d40, 4}, {a + 1 + d80, 8}, {a + 6 + d80, 10}});
}

class ThalLarsen : public TIdentFixture {
 protected:
  void SetUp() override {
    SetGain(1, 10);
    for (orb::TRealEdit* f : Fields()) f->SetValue(7);
  }
  std::vector<orb::TRealEdit*> Fields() {
    return {&state.T10TLEdit, &state.T40TLEdit, &state.T80TLEdit,
            &state.MueTLEdit, &state.T1TLEdit,  &state.T2TLEdit,
            &state.TtTLEdit,  &state.FQSTLEdit, &state.MeanErrorTLEdit};
  }
  std::vector<std::string> Texts(size_t count) {
    std::vector<std::string> texts;
    for (orb::TRealEdit* f : Fields()) texts.push_back(f->Text());
    texts.resize(count);
    return texts;
  }
};

struct ShapeCase {
  const char* name;
  int a, d40, d80;
  const char* message;  // nullptr: success
  // T10, T40, T80, Mue, T1, T2, Tt as the fields show them.
  std::vector<std::string> texts;
};

class ThalLarsenShape : public ThalLarsen, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(ThalLarsenShape, LooksUpTheShapeRatio) {
  const ShapeCase& c = GetParam();
  Fill(ShapeRecord(c.a, c.d40, c.d80));
  ThalLarsenButtonClick(state);
  EXPECT_EQ(Texts(7), c.texts);
  if (c.message) {
    EXPECT_EQ(sink.Messages, std::vector<std::string>{c.message});
    EXPECT_EQ(state.FModelOutput.Count(), 0);
    EXPECT_EQ(state.FQSTLEdit.Text(), "7");
  } else {
    EXPECT_TRUE(sink.Messages.empty()) << LastMessage();
    EXPECT_EQ(state.FModelOutput.Count(), state.FNormTime.Count());
    EXPECT_NE(state.FQSTLEdit.Text(), "7");
  }
}

// T1 = (T80 - T10) / P, T2 = T1 Mue and Tt = T40 - Q T1 from the T1 the field shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, ThalLarsenShape,
    ::testing::Values(
        // x = 3.72: row 1, Mue = 0, so T2 = 0 and the model is a P-T1-Tt.
        ShapeCase{"At372", 60, 25, 93, nullptr, {"60", "85", "153", "0", "66.43", "0", "58.43"}},
        // x = 3.0: rows 7 and 8 with f = 0.5: Mue = 0.26, P = 1.735, Q = 1.015.
        ShapeCase{
            "At300", 60, 25, 75, nullptr, {"60", "85", "135", "0.26", "43.23", "11.24", "41.12"}},
        // x = 2.72: rows 16 and 17 with f = 1: Mue = 0.64, P = 2.42, Q = 1.72.
        ShapeCase{
            "At272", 60, 25, 68, nullptr, {"60", "85", "128", "0.64", "28.1", "17.98", "36.67"}},
        ShapeCase{
            "At373", 60, 100, 373, kNotApplicableText, {"60", "160", "433", "7", "7", "7", "7"}},
        ShapeCase{
            "At271", 60, 100, 271, kNotApplicableText, {"60", "160", "331", "7", "7", "7", "7"}}),
    [](const auto& info) { return info.param.name; });

TEST(ThalLarsenTable, InterpolatesBetweenNeighbours) {
  long double mue = 0, p = 0, q = 0;
  ASSERT_TRUE(LookupThalLarsen(3.72L, mue, p, q));
  EXPECT_EQ(mue, 0);
  EXPECT_EQ(p, 1.4L);
  EXPECT_EQ(q, 0.4L);
  ASSERT_TRUE(LookupThalLarsen(3.0L, mue, p, q));
  EXPECT_NEAR(static_cast<double>(mue), 0.26, 1e-15);
  EXPECT_NEAR(static_cast<double>(p), 1.735, 1e-15);
  EXPECT_NEAR(static_cast<double>(q), 1.015, 1e-15);
  EXPECT_FALSE(LookupThalLarsen(3.73L, mue, p, q));
  EXPECT_FALSE(LookupThalLarsen(2.71L, mue, p, q));
}

TEST_F(ThalLarsen, DeadTimeNotAboveZeroKeepsTheFieldsValue) {
  // x = 3.0 from T10 = 0: Tt = 25 - 1.015 * 43.23 < 0.
  state.TtTLEdit.SetValue(3);
  Fill(ShapeRecord(0, 25, 75));
  ThalLarsenButtonClick(state);
  ASSERT_TRUE(sink.Messages.empty()) << LastMessage();
  EXPECT_EQ(state.TtTLEdit.Text(), "3");
  // The model uses it: zero up to the third grid point.
  ASSERT_EQ(state.FModelOutput.Count(), state.FNormTime.Count());
  EXPECT_EQ(state.FModelOutput[3], 0.0f);
  EXPECT_GT(state.FModelOutput[4], 0.0f);
}

TEST_F(ThalLarsen, EqualTenAndFortyPercentTimesAreNotApplicable) {
  // 10 % lies on the first sample, so its time is t[1]; 40 % lies on sample 2,
  // so its time is t[1] as well and the shape ratio has no value.
  Fill(Ladder({{0, 1}, {1, 2}, {2, 4}, {5, 10}}));
  ThalLarsenButtonClick(state);
  EXPECT_EQ(sink.Messages, std::vector<std::string>{kNotApplicableText});
  EXPECT_EQ(Texts(7), (std::vector<std::string>{"1", "1", "3", "7", "7", "7", "7"}));
}

struct FailureCase {
  const char* name;
  std::vector<float> y;
  int type;
  const char* message;
};

class ThalLarsenFailure : public ThalLarsen, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ThalLarsenFailure, ReportsAndKeepsFieldsAndCurve) {
  const FailureCase& c = GetParam();
  Fill(c.y);
  state.CheckPlantType(c.type);
  ThalLarsenButtonClick(state);
  EXPECT_EQ(sink.Messages, std::vector<std::string>{c.message});
  ExpectInformationBoxes();
  EXPECT_EQ(Texts(9), std::vector<std::string>(9, "7"));
  EXPECT_EQ(state.FModelOutput.Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ThalLarsenFailure,
    ::testing::Values(
        FailureCase{"WithoutSelfRegulation", ShapeRecord(60, 25, 75), 2, kUnsuitableTypeText},
        FailureCase{"UnknownType", ShapeRecord(60, 25, 75), 3, kUnsuitableTypeText},
        FailureCase{"NineSamples", {0, 1, 2, 3, 4, 5, 6, 7, 8}, 1, kTooFewValuesText},
        FailureCase{"NegativeFinalValue", {0, 1, 2, 3, 4, 5, 6, 7, 8, -1}, 1, kNegativeGainText},
        // 10 % is met in the second-last interval and 40 % in the last, so
        // the 80 % search would start beyond the last sample.
        FailureCase{"EightyPercentBeyondTheRecord",
                    {0, 0, 0, 0, 0, 0, 0, 0, 0.2f, 2.8f},
                    1,
                    kTooFewValuesText}),
    [](const auto& info) { return info.param.name; });

TEST_F(ThalLarsen, RecoversAnExactPT3TtResponse) {
  // T1 = 10, T2 = T3 = 2, Tt = 5. The table is approximate, and the crossing
  // rule takes the fraction from the upper sample, which moves each time by up
  // to a step (0.05): x = 3.175 instead of 3.152 with exact crossings.
  Fill(
      2001, [](int i) { return 10 * PT3TtResponse(i * 0.05L, 10, 2, 5); }, 0.05L);
  ThalLarsenButtonClick(state);
  ASSERT_TRUE(sink.Messages.empty()) << LastMessage();
  EXPECT_EQ(state.T1TLEdit.Text(), "10.04");
  EXPECT_EQ(state.T2TLEdit.Text(), "1.822");
  EXPECT_EQ(state.TtTLEdit.Text(), "5.378");
  EXPECT_EQ(state.FModelOutput.Count(), 2001);
  EXPECT_LT(state.MeanErrorTLEdit.GetValue(), 0.05);
}

}  // namespace
}  // namespace velmora::test
