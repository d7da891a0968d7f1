#include <cmath>

#include "identification/IdentTestSupport.h"
#include "identification/VelmoraIdent.h"

namespace velmora::test {
namespace {

// A settled P-T1-T2 response 1 - S(t) + F(t) whose last sample is the final
// value 1, with S = 1.25 e^(-t/10) and a fast part F that decays with time
// constant 2 up to t = 5 and with time constant 4 after it.
long double SplitResponse(long double t) {
  const long double fast =
      t <= 5 ? 0.25L * std::exp(-t / 2) : 0.25L * std::exp(-2.5L) * std::exp(-(t - 5) / 4);
  return 1 - 1.25L * std::exp(-t / 10) + fast;
}

// 1 - 5/3 e^(-t/10) + 2/3 e^(-t/4), the P-T1-T2 response with T1 = 10, T2 = 4.
long double SlowPairResponse(long double t) {
  return 1 - 5.0L / 3 * std::exp(-t / 10) + 2.0L / 3 * std::exp(-t / 4);
}

class Naslin : public TIdentFixture {
 protected:
  void SetUp() override {
    SetGain(1, 1);
    state.T1NaslinEdit.SetValue(7);
    state.T2NaslinEdit.SetValue(7);
  }
  void FillSettled(int n, long double dt, long double (*y)(long double)) {
    Fill(
        n, [&](int i) { return i + 1 < n ? y(i * dt) : 1; }, dt);
  }
};

struct SizeCase {
  const char* name;
  int n;
  long double dt;
  long double (*y)(long double);
  long double t2;  // what the fast slope around sample d gives
  long double t2Tolerance;
};

class NaslinSize : public Naslin, public ::testing::WithParamInterface<SizeCase> {};

// The fast slope is taken around sample N/10 below 1000 samples and N/100 from
// 1000 on, so the record sees the fast part's first or second time constant.
// Single-precision logarithms limit the accuracy to a few per cent.
TEST_P(NaslinSize, MeasuresTheFastSlopeWhereTheRecordSizeSays) {
  const SizeCase& c = GetParam();
  FillSettled(c.n, c.dt, c.y);
  NaslinButtonClick(state);
  ASSERT_TRUE(sink.Messages.empty()) << LastMessage();
  EXPECT_FALSE(sink.Busy);
  // The slope factor 0.4343 makes T1 come out 1.3e-5 too large.
  EXPECT_EQ(state.T1NaslinEdit.Text(), "10");
  EXPECT_NEAR(static_cast<double>(state.T2NaslinEdit.GetValue()), static_cast<double>(c.t2),
              static_cast<double>(c.t2Tolerance));
  EXPECT_EQ(state.FModelOutput.Count(), c.n);
  EXPECT_NE(state.FQSNaslinEdit.Text(), "0.00");
}

INSTANTIATE_TEST_SUITE_P(Cases, NaslinSize,
                         ::testing::Values(
                             // h = 50 and d = 10.
                             SizeCase{"Hundred", 100, 1, SlowPairResponse, 4, 0.1L},
                             // d = 99: samples 89 to 109, after the fast part changed.
                             SizeCase{"NineHundredNinetyNine", 999, 0.1L, SplitResponse, 4, 0.2L},
                             // d = 10: samples 0 to 20.
                             SizeCase{"Thousand", 1000, 0.1L, SplitResponse, 2, 0.02L}),
                         [](const auto& info) { return info.param.name; });

TEST_F(Naslin, RecoversAnExactPT1T2Response) {
  FillSettled(2000, 0.05L, [](long double t) {
    return 1 - 1.25L * std::exp(-t / 10) + 0.25L * std::exp(-t / 2);
  });
  NaslinButtonClick(state);
  ASSERT_TRUE(sink.Messages.empty()) << LastMessage();
  // The logarithms are single-precision samples: the deviation near the middle
  // of the record carries a relative rounding error of some 1e-6, which the
  // intercept at t = 0 magnifies.
  EXPECT_EQ(state.T1NaslinEdit.Text(), "10");
  EXPECT_NEAR(static_cast<double>(state.T2NaslinEdit.GetValue()), 2.0, 0.01);
  EXPECT_LT(state.MeanErrorNaslinEdit.GetValue(), 1e-4);
}

struct FailureCase {
  const char* name;
  int n;
  std::function<long double(int)> y;
  int type;
  const char* message;
};

class NaslinFailure : public Naslin, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(NaslinFailure, ReportsAndKeepsFieldsAndCurve) {
  const FailureCase& c = GetParam();
  Fill(c.n, c.y);
  state.CheckPlantType(c.type);
  NaslinButtonClick(state);
  EXPECT_EQ(sink.Messages, std::vector<std::string>{c.message});
  ExpectInformationBoxes();
  EXPECT_FALSE(sink.Busy);
  EXPECT_EQ(state.T1NaslinEdit.Text(), "7");
  EXPECT_EQ(state.T2NaslinEdit.Text(), "7");
  EXPECT_EQ(state.FModelOutput.Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NaslinFailure,
    ::testing::Values(FailureCase{"NinetyNineSamples", 99,
                                  [](int i) { return 1 - std::exp(-i / 10.0L); }, 1,
                                  kTooFewValuesText},
                      FailureCase{"UnknownType", 200,
                                  [](int i) { return 1 - std::exp(-i / 10.0L); }, 3,
                                  kUnsuitableTypeText},
                      FailureCase{"NegativeFinalValue", 200, [](int i) { return i < 199 ? i : -1; },
                                  1, kNegativeGainText},
                      // The maximum at sample h + 10 = 60 leaves the first series 60 entries.
                      FailureCase{"MaximumAtHPlusTen", 100, [](int i) { return i < 60 ? i : 60; },
                                  1, kNumericalText},
                      FailureCase{"FlatResponse", 100, [](int) { return 0; }, 1, kNumericalText}),
    [](const auto& info) { return info.param.name; });

TEST_F(Naslin, PlantWithoutSelfRegulationIsAccepted) {
  FillSettled(1000, 0.1L, SplitResponse);
  state.CheckPlantType(2);
  EXPECT_EQ(CalcNaslin(state), 0);
}

}  // namespace
}  // namespace velmora::test
