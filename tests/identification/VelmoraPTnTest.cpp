#include <algorithm>
#include <cmath>

#include "identification/IdentTestSupport.h"
#include "identification/VelmoraIdent.h"

namespace velmora::test {
namespace {

TEST(Factorial, OfTheOrdersUsed) {
  const int32_t expected[] = {1, 1, 2, 6, 24, 120, 720, 5040, 40320, 362880};
  for (int32_t n = 0; n < 10; ++n) EXPECT_EQ(Factorial(n), expected[n]) << n;
}

TEST_F(TIdentFixture, PTnNeedsASettledPlant) {
  Fill(20, [](int i) { return i; });
  for (int type : {2, 3}) {
    state.CheckPlantType(type);
    EXPECT_EQ(CalcPTn(state), -3) << type;
  }
  Button15Click(state);
  EXPECT_EQ(LastMessage(), kUnsuitableTypeText);
}

TEST_F(TIdentFixture, PTnRecoversAnExactPT3Response) {
  // T = 2, sampled every 0.01 up to t = 80.
  Fill(
      8001,
      [](int i) {
        const long double x = static_cast<float>(i * 0.01L) / 2;
        return 1 - std::exp(-x) * (1 + x + x * x / 2);
      },
      0.01L);
  SetGain(1, 1);
  Button15Click(state);
  EXPECT_TRUE(sink.Messages.empty());
  EXPECT_FALSE(sink.Busy);
  EXPECT_EQ(state.nEdit.GetValue(), 3);
  EXPECT_NEAR(state.TaEdit.GetValue(), 2, 0.005);
  ASSERT_EQ(state.FModelOutput.Count(), 8001);
  EXPECT_EQ(state.FModelOutput[0], 0);
  EXPECT_LT(state.FQSPTnEdit.GetValue(), 1e-3);
}

TEST_F(TIdentFixture, PTnCrossingTimesFromTheUpperSample) {
  // 10 %: between 0 and 0.4 at t = 1 + (0.4 - 0.1) / 0.4. 50 %: the sample at
  // t = 3 lies on the level, so the pair (2, 3) gives t = 2. 90 %: t = 4 + 0.1 / 0.2.
  Fill({0, 0, 0.4f, 0.5f, 0.8f, 1, 1, 1, 1, 1, 1, 1});
  SetGain(1, 1);
  EXPECT_EQ(CalcPTn(state), 0);
  EXPECT_EQ(state.T10Edit.Text(), "1.75");
  EXPECT_EQ(state.T50Edit.Text(), "2");
  EXPECT_EQ(state.T90Edit.Text(), "4.5");
  // t10/t90 = 0.389 is closest to 0.396: n = 8, T = (1.75 0.215 + 2 0.13 + 4.5 0.085) / 3.
  EXPECT_EQ(state.nEdit.Text(), "8");
  EXPECT_EQ(state.TaEdit.Text(), "0.3396");
}

TEST_F(TIdentFixture, PTnOrderClampsAtTheEndsOfTheTable) {
  struct Case {
    const char* name;
    std::function<long double(int)> y;
    int32_t order;
  };
  const Case cases[] = {
      // A jump to half the final value, then a slow rise: t10/t90 far below 0.046.
      {"BelowFirstRatio",
       [](int i) { return i == 0 ? 0 : std::min(1.0L, 0.5L + (i - 1) / 160.0L); }, 1},
      // A steep ramp late in the record: t10/t90 near 1.
      {"AboveLastRatio", [](int i) { return std::clamp((i - 50) / 5.0L, 0.0L, 1.0L); }, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fill(100, c.y);
    SetGain(1, 1);
    EXPECT_EQ(CalcPTn(state), 0);
    EXPECT_EQ(state.nEdit.GetValue(), c.order);
  }
}

TEST_F(TIdentFixture, PTnSearchFailures) {
  struct Case {
    const char* name;
    std::vector<float> y;
    int code;
    const char* message;
    const char* nText;
  };
  const Case cases[] = {
      // From below 10 % to above 50 % in one step: no pair is left for 50 %.
      {"TwoLevelsInOneStep",
       {0, 0, 0.6f, 0.7f, 0.8f, 0.9f, 1, 1, 1, 1, 1},
       -1,
       kTooFewValuesText,
       "0"},
      // The 50 % search starts on a pair that lies flat on the level.
      {"FlatOnTheLevel", {0, 0, 0, 0.5f, 0.5f, 0.5f, 0.8f, 1, 1, 1, 1}, -4, kNumericalText, "5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sink.Messages.clear();
    Fill(c.y);
    SetGain(1, 1);
    state.nEdit.SetValue(5);
    state.T10Edit.SetValue(7);
    EXPECT_EQ(CalcPTn(state), c.code);
    EXPECT_FALSE(sink.Busy);
    EXPECT_EQ(state.nEdit.Text(), c.nText);
    EXPECT_EQ(state.T10Edit.Text(), "7");
    state.nEdit.SetValue(5);
    Button15Click(state);
    EXPECT_EQ(LastMessage(), c.message);
    ExpectInformationBoxes();
    EXPECT_EQ(state.FModelOutput.Count(), 0);
  }
}

}  // namespace
}  // namespace velmora::test
