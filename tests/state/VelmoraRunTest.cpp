#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "state/VelmoraMeasured.h"
#include "state/VelmoraNorm.h"
#include "state/VelmoraRun.h"

namespace velmora {
namespace {

TStepInputs In(long double input, long double output, long double enable = 0) {
  return {input, output, enable};
}

// A run of the start call and count - 1 step calls; sample k has input k, output 2k.
void RunOf(TBlockState& state, int count, long double dt,
           const std::vector<long double>& enable = {}) {
  for (int k = 0; k < count; ++k) {
    const TStepInputs inputs = In(k, 2 * k, enable.empty() ? 0 : enable[k]);
    if (k == 0)
      InitSimulation(state, dt, inputs);
    else
      Simulate(state, dt, inputs);
  }
  EndSimulation(state);
}

TEST(Recording, HundredSamplesOfOneHundredth) {
  TBlockState state;
  RunOf(state, 100, 0.01L);
  ASSERT_EQ(state.FRecTime.Count(), 100);
  EXPECT_EQ(state.FRecTime.GetValue(99), static_cast<float>(99 * 0.01L));
  EXPECT_EQ(state.tEndEdit.Text(), "0.99");
  // The window ends at 0.99 as the field shows it, and the single 0.99 lies above it.
  EXPECT_EQ(state.FNormTime.Count(), 99);
  EXPECT_EQ(state.StatusText, "Fertig.");
}

TEST(Recording, WindowEndIsReadBackWithThreeDigits) {
  TBlockState state;
  InitSimulation(state, 12.345L / 2, In(0, 0));
  Simulate(state, 12.345L / 4, In(0, 0));  // 3.08625
  Simulate(state, 12.345L / 2, In(0, 0));  // 12.345
  EndSimulation(state);
  EXPECT_EQ(state.tEndEdit.Text(), "12.3");
  EXPECT_EQ(state.FNormTime.Count(), 2);
}

TEST(Recording, EnableGate) {
  TBlockState state;
  state.FEnableInput = true;
  InitSimulation(state, 1, In(0, 0, 2.5L));
  Simulate(state, 1, In(1, 1, 2.5000001L));
  Simulate(state, 1, In(2, 2, NAN));
  EXPECT_EQ(state.FRecTime.Count(), 1);
  EXPECT_EQ(state.FRecInput.GetValue(0), 1);
  EXPECT_EQ(state.FRecTime.GetValue(0), 0);
}

TEST(Recording, SuppressedStepsLeaveNoGap) {
  TBlockState state;
  state.FEnableInput = true;
  RunOf(state, 10, 0.5L, {5, 5, 5, 0, 0, 0, 5, 5, 5, 5});
  ASSERT_EQ(state.FRecTime.Count(), 7);
  for (int k = 0; k < 7; ++k) EXPECT_EQ(state.FRecTime.GetValue(k), 0.5L * k);
  EXPECT_EQ(state.FRecInput.GetValue(3), 6);
}

TEST(Recording, StepWidthZeroGivesTimeZero) {
  TBlockState state;
  RunOf(state, 5, 0);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(state.FRecTime.GetValue(k), 0);
}

TEST(Recording, NothingRecordedEndsOrderly) {
  TBlockState state;
  state.FEnableInput = true;
  RunOf(state, 3, 1, {0, 0, 0});
  EXPECT_EQ(state.FRecTime.Count(), 0);
  EXPECT_EQ(state.FNormTime.Count(), 0);
  EXPECT_EQ(state.tEndEdit.GetValue(), 0);
}

TEST(Recording, StartResetsResultsAndDisablesMethods) {
  TBlockState state;
  state.TuEdit.SetValue(3.5L);
  state.nEdit.SetValue(4);
  state.CheckPlantType(1);
  state.CheckOscillation(5);
  state.FModelTime.Add(1);
  state.FModelOutput.Add(1);
  for (TButtonState* button : state.MethodButtons()) button->Enabled = true;
  InitSimulation(state, 1, In(0, 0));
  EXPECT_EQ(state.TuEdit.GetValue(), 0);
  EXPECT_EQ(state.TuEdit.Text(), "0");
  EXPECT_EQ(state.nEdit.Text(), "0");
  EXPECT_TRUE(state.Type3RB && state.Type4RB && !state.Type1RB && !state.Type5RB);
  EXPECT_EQ(state.FModelTime.Count() + state.FModelOutput.Count(), 0);
  for (TButtonState* button : state.MethodButtons()) EXPECT_FALSE(button->Enabled);
  EXPECT_TRUE(state.AnalyzeButton.Enabled);
  EXPECT_EQ(state.StatusText, "Rechne...");
}

// What the window shows beside the state: it counts the notices it gets.
class TCountingView : public IBlockView {
 public:
  void Repaint(unsigned) override {}
  void StateChanged() override {}
  void ResultsCleared() override { ++Cleared; }
  int Cleared = 0;
};

// A new run, a loaded recording and a new analysis each tell the window that
// its comparison and what follows from it are gone; a hint of the last
// recording goes with them.
TEST(Recording, EveryNewRecordingOrAnalysisClearsTheDerivedResults) {
  TBlockState state;
  TCountingView view;
  state.View = &view;
  state.HintText = "Rauschen";
  state.RecordingSource = "alt.csv";
  RunOf(state, 20, 0.1L);
  EXPECT_EQ(view.Cleared, 1);
  EXPECT_TRUE(state.HintText.empty());
  EXPECT_TRUE(state.RecordingSource.empty());
  EXPECT_EQ(state.TimeUnit, "s");

  state.KSEdit.SetValue(2);
  state.CheckPlantType(1);
  state.CheckOscillation(5);
  ClearAnalysis(state);
  EXPECT_EQ(view.Cleared, 2);
  EXPECT_EQ(state.KSEdit.Text(), "0");
  EXPECT_TRUE(state.Type3RB && state.Type4RB && !state.Type5RB);

  // Normalising again keeps them, as it keeps the identification fields.
  Button2Click(state, 0);
  EXPECT_EQ(view.Cleared, 2);
  state.View = nullptr;
  ClearDerivedResults(state);  // without a window nothing is told
}

TEST(Recording, TheTimeColumnsNameGivesTheTimeUnit) {
  const std::pair<const char*, const char*> cases[] = {
      {"t [min]", "min"}, {"Zeit (s)", "s"}, {"time/ms", "ms"},     {"Zeit [ h ] ", "h"},
      {"Zeit", "s"},      {"t [1/s]", "s"},  {"Nr (laufend)", "s"}, {"", "s"}};
  for (const auto& [name, unit] : cases) EXPECT_EQ(TimeUnitOfColumn(name), unit) << name;
}

TEST(Recording, ReadsPackedExtendedInputs) {
  unsigned char packed[30] = {};
  const long double values[3] = {1.25L, -3.0L / 7, 2.75L};
  for (int i = 0; i < 3; ++i) std::memcpy(packed + 10 * i, &values[i], 10);
  const TStepInputs inputs = ReadPackedInputs(packed);
  EXPECT_EQ(inputs.Input, values[0]);
  EXPECT_EQ(inputs.Output, values[1]);
  EXPECT_EQ(inputs.Enable, values[2]);
}

// Recorded times 0, 0.25, ..., 2.0 with input k and output 2k.
class Normalisation : public ::testing::Test {
 protected:
  void SetUp() override { RunOf(state, 9, 0.25L); }
  void Window(const char* t1, const char* t2) {
    state.t1CursorEdit.SetText(t1);
    Button2Click(state, 1);
    state.t2CursorEdit.SetText(t2);
    Button2Click(state, 2);
  }
  std::vector<long double> Values(const orb::TSingleList& list) {
    std::vector<long double> values;
    for (int i = 0; i < list.Count(); ++i) values.push_back(list.GetValue(i));
    return values;
  }
  TBlockState state;
};

TEST_F(Normalisation, WindowCutsAndShifts) {
  Window("0.5", "1.25");
  EXPECT_EQ(Values(state.FNormTime), (std::vector<long double>{0, 0.25, 0.5, 0.75}));
  EXPECT_EQ(Values(state.FNormInput), (std::vector<long double>{2, 3, 4, 5}));
}

TEST_F(Normalisation, StartBetweenSamples) {
  Window("0.6", "2");
  ASSERT_GT(state.FNormTime.Count(), 0);
  EXPECT_NEAR(static_cast<double>(state.FNormTime.GetValue(0)), 0.15, 1e-6);
}

TEST_F(Normalisation, EmptyWindow) {
  Window("0.3", "0.4");
  EXPECT_EQ(state.FNormTime.Count() + state.FNormInput.Count() + state.FNormOutput.Count(), 0);
}

TEST_F(Normalisation, OffsetsFromEitherCursor) {
  state.In2CursorEdit.SetText("1");
  Button2Click(state, 4);
  state.Out1CursorEdit.SetText("3");
  Button2Click(state, 5);
  EXPECT_EQ(state.FNormInput.GetValue(0), -1);
  EXPECT_EQ(state.FNormOutput.GetValue(2), 1);
  state.Out1CursorEdit.SetText("abc");  // not taken: the last valid number stays
  Button2Click(state, 5);
  EXPECT_EQ(state.OutOffsetEdit.GetValue(), 3);
}

TEST_F(Normalisation, DifferenceQuotientAndBack) {
  state.ICB = true;
  Button2Click(state, 0);
  EXPECT_EQ(Values(state.FNormOutput), (std::vector<long double>{0, 8, 8, 8, 8, 8, 8, 8, 8}));
  EXPECT_EQ(state.PageControl2Captions[1], "I-T1-T2-(Tt)");
  state.ICB = false;
  Button2Click(state, 0);
  EXPECT_EQ(state.FNormOutput.GetValue(8), 16);
  EXPECT_EQ(state.PageControl2Captions[4], "P-T3-Tt");
}

TEST(NormalisationEdges, NoStepWidthGivesZeroQuotient) {
  for (int count : {1, 3}) {
    SCOPED_TRACE(count);
    TBlockState state;
    state.ICB = true;
    RunOf(state, count, 0);
    EXPECT_EQ(state.FNormOutput.Count(), state.FNormTime.Count());
    for (int i = 0; i < state.FNormOutput.Count(); ++i) EXPECT_EQ(state.FNormOutput.GetValue(i), 0);
  }
}

TEST(OutEditChange, GainFollowsTheFinalValues) {
  TBlockState state;
  state.InEdit.SetValue(2);
  state.OutEdit.SetValue(5);
  EXPECT_EQ(state.KSEdit.GetValue(), 2.5L);
  state.InEdit.SetValue(0);  // division fails: KS keeps its value
  EXPECT_EQ(state.KSEdit.GetValue(), 2.5L);
}

}  // namespace
}  // namespace velmora
