#include <cmath>

#include "identification/IdentTestSupport.h"
#include "identification/VelmoraIdent.h"

namespace velmora::test {
namespace {

constexpr const char* kTypeTooFew =
    "Streckentyp konnte nicht ermittelt werden: Nicht genügend Werte für Streckenanalyse "
    "vorhanden.";
constexpr const char* kTypeNegative =
    "Streckentyp konnte nicht ermittelt werden: Strecke besitzt vermutlich negative Verstärkung.";
constexpr const char* kTypeUnknown =
    "Unbekannter Streckentyp. Wiederholen Sie die Simulation mit kleinerer Schrittweite und/oder "
    "größerer Simulationsdauer oder wählen Sie den Streckentyp manuell.";
constexpr const char* kTypeNumerical =
    "Streckentyp konnte nicht ermittelt werden: Numerischer Fehler.";

TEST(MaxReal, TakesTheLargerAndBOnATie) {
  EXPECT_EQ(MaxReal(2, 1), 2);
  EXPECT_EQ(MaxReal(1, 2), 2);
  EXPECT_TRUE(std::signbit(MaxReal(0.0L, -0.0L)));
}

struct TypeCase {
  const char* name;
  int n;
  std::function<long double(int)> y;
  int code;
  int type;  // the checked plant-type button
  const char* message;
};

class PlantType : public TIdentFixture, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(PlantType, ClassifiesAndReports) {
  const TypeCase& c = GetParam();
  Fill(c.n, c.y);
  EXPECT_EQ(AnalyzePlantType(state), c.code);
  EXPECT_EQ(state.Type1RB, c.type == 1);
  EXPECT_EQ(state.Type2RB, c.type == 2);
  EXPECT_EQ(state.Type3RB, c.type == 3);

  state.CheckPlantType(3);
  AnalyzeButtonClick(state);
  if (c.message) {
    ASSERT_EQ(sink.Messages.size(), 1u);
    EXPECT_EQ(sink.Messages[0], c.message);
    ExpectInformationBoxes();
  } else {
    EXPECT_TRUE(sink.Messages.empty());
  }
  for (TButtonState* button : state.MethodButtons()) EXPECT_TRUE(button->Enabled);
}

auto Settled = [](int i) { return i < 5 ? i * 0.2L : 1.0L; };

INSTANTIATE_TEST_SUITE_P(
    Cases, PlantType,
    ::testing::Values(
        TypeCase{"NineSamples", 9, Settled, kTypeTooFewValues, 3, kTypeTooFew},
        TypeCase{"TenSamples", 10, Settled, kTypeFound, 1, nullptr},
        TypeCase{"LastSampleBelowZero", 20, [](int i) { return i < 19 ? 1.0L : -0.001L; },
                 kTypeNegativeGain, 3, kTypeNegative},
        // Settled at exactly 0: the relative last change divides by 0.
        TypeCase{"SettledAtZero", 10, [](int i) { return i < 8 ? 8 - i : 0; },
                 kTypeNumericalFailure, 3, kTypeNumerical},
        // The relative last change is 1/999, above 0.001; the ramp test passes.
        TypeCase{"Ramp1000", 1000, [](int i) { return i; }, kTypeFound, 2, nullptr},
        // 1/1000 is exactly the threshold.
        TypeCase{"Ramp1001", 1001, [](int i) { return i; }, kTypeFound, 1, nullptr},
        TypeCase{"GrowingSteps", 20, [](int i) { return i * i; }, kTypeNotFound, 3, kTypeUnknown},
        // A shrinking last change passes the ramp test.
        TypeCase{"ShrinkingSteps", 20, [](int i) { return std::sqrt(i + 1.0L) * 100; }, kTypeFound,
                 2, nullptr}),
    [](const auto& info) { return info.param.name; });

// Two upward crossings of the last value and two maxima, complete after index 5.
const std::vector<float> kOscillating = {0, 2, 0, 2, 0, 2, 1, 1, 1, 1, 1};

TEST_F(TIdentFixture, OscillationNeedsMoreThanTenSamples) {
  Fill(std::vector<float>(kOscillating.begin(), kOscillating.end() - 1));
  EXPECT_EQ(AnalyzePlantType(state), kTypeFound);
  EXPECT_FALSE(state.Type5RB);

  Fill(kOscillating);
  EXPECT_EQ(AnalyzePlantType(state), kTypeFound);
  EXPECT_TRUE(state.Type1RB);
  EXPECT_TRUE(state.Type5RB);
  EXPECT_FALSE(state.Type4RB);
}

TEST_F(TIdentFixture, OneOvershootLeavesTheOscillationButtonsAlone) {
  state.CheckOscillation(4);
  Fill({0, 0.5, 1.2, 1.3, 1.1, 1, 1, 1, 1, 1, 1, 1});
  EXPECT_EQ(AnalyzePlantType(state), kTypeFound);
  EXPECT_TRUE(state.Type4RB);
  EXPECT_FALSE(state.Type5RB);

  // "schwingfähig" stays once set, also for a record that no longer oscillates.
  state.CheckOscillation(5);
  EXPECT_EQ(AnalyzePlantType(state), kTypeFound);
  EXPECT_TRUE(state.Type5RB);
}

TEST_F(TIdentFixture, GainOfASettledPlantIsReadBackThroughTheFields) {
  // u = 3 and y settles at 3.14159: KS is 3.142 / 3 from the fields, not 3.14159 / 3.
  Fill(
      12, [](int i) { return i < 4 ? i * 0.7L : 3.14159L; }, 0.5, 0, 3);
  AnalyzeButtonClick(state);
  EXPECT_TRUE(sink.Messages.empty());
  EXPECT_EQ(state.InEdit.Text(), "3");
  EXPECT_EQ(state.OutEdit.Text(), "3.142");
  EXPECT_EQ(state.KSEdit.Text(), "1.047");
  EXPECT_EQ(state.KSEdit.GetValue(), 1.047L);
  EXPECT_TRUE(state.InEdit.Enabled && state.OutEdit.Enabled && state.KSEdit.Enabled);
  EXPECT_FALSE(state.KISEdit.Enabled);
  EXPECT_FALSE(sink.Busy);
}

TEST_F(TIdentFixture, SettledPlantWithoutInputStepKeeps99999) {
  Fill(12, Settled, 1, 0, 0);
  AnalyzeButtonClick(state);
  EXPECT_EQ(state.KSEdit.Text(), "1E5");
  EXPECT_EQ(state.InEdit.Text(), "0");
  EXPECT_EQ(state.OutEdit.Text(), "1");
  EXPECT_TRUE(sink.Messages.empty());
}

TEST_F(TIdentFixture, PlantWithoutSelfRegulation) {
  // y = 0.25 t on a grid of 0.5 with an input step of 2: KIS = 0.25 / 2.
  state.OutEdit.SetValue(4);
  Fill(
      50, [](int i) { return 0.125L * i; }, 0.5, 0, 2);
  AnalyzeButtonClick(state);
  EXPECT_TRUE(state.Type2RB);
  EXPECT_EQ(state.KISEdit.Text(), "0.125");
  EXPECT_EQ(state.InEdit.Text(), "2");
  EXPECT_EQ(state.OutEdit.Text(), "***");
  // "***" has no value: KS is the last value of OutEdit over u, which the
  // analysis set back to 0 first, as a run's start does.
  EXPECT_EQ(state.KSEdit.Text(), "0");
  EXPECT_FALSE(state.InEdit.Enabled || state.OutEdit.Enabled || state.KSEdit.Enabled);
  EXPECT_TRUE(state.KISEdit.Enabled);
}

TEST_F(TIdentFixture, IntegralGainWithoutAValueIsReportedAndZero) {
  struct Case {
    const char* name;
    long double u;
    long double lastDt;
  };
  for (const Case& c : {Case{"NoInputStep", 0, 1}, Case{"EqualLastTimes", 1, 0}}) {
    SCOPED_TRACE(c.name);
    sink.Messages.clear();
    state.KISEdit.SetValue(7);
    Fill(
        50, [](int i) { return i; }, 1, 0, c.u);
    if (c.lastDt == 0) {
      state.FNormTime.DeleteAndFree(49);
      state.FNormTime.Add(48);
    }
    AnalyzeButtonClick(state);
    EXPECT_TRUE(state.Type2RB);
    EXPECT_EQ(state.KISEdit.Text(), "0");
    ASSERT_EQ(sink.Messages.size(), 1u);
    EXPECT_NE(sink.Messages[0].find("KIS"), std::string::npos);
    for (TButtonState* button : state.MethodButtons()) EXPECT_TRUE(button->Enabled);
  }
}

// A new analysis decides afresh: a failed one leaves no old gain or type, and
// "schwingfähig" stands only while the record oscillates.
TEST_F(TIdentFixture, ReanalysisLeavesNothingOfTheLastOne) {
  SetGain(2, 5);
  state.KISEdit.SetValue(3);
  state.CheckOscillation(5);
  Fill(9, Settled);
  AnalyzeButtonClick(state);
  EXPECT_TRUE(state.Type3RB);
  for (const orb::TRealEdit* field : {&state.KSEdit, &state.KISEdit, &state.InEdit, &state.OutEdit})
    EXPECT_EQ(field->Text(), "0");
  EXPECT_TRUE(state.Type4RB && !state.Type5RB);

  state.CheckOscillation(5);
  Fill({0, 0.5, 1.2, 1.3, 1.1, 1, 1, 1, 1, 1, 1, 1});  // one overshoot only
  AnalyzeButtonClick(state);
  EXPECT_TRUE(state.Type1RB);
  EXPECT_TRUE(state.Type4RB && !state.Type5RB);
}

}  // namespace
}  // namespace velmora::test
