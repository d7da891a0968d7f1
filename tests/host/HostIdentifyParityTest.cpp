// The host simulator feeds a block, and `velmora identify` reads what it fed:
// both must show the same numbers in every field.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdio>
#include <string>

#include "components/OrbMessages.h"
#include "host/VelmoraExports.h"
#include "host/VelmoraHost.h"
#include "identification/VelmoraIdent.h"
#include "identification/VelmoraMethods.h"
#include "state/VelmoraNorm.h"
#include "tools/velmora-host/HostSession.h"
#include "tools/velmora/VelmoraIdentify.h"
#include "window/VelmoraFm.h"

namespace velmora {
namespace {

host::TBlockExports LinkedExports() {
  host::TBlockExports e;
  e.InitUserDLL = InitUserDLL;
  e.DisposeUserDLL = DisposeUserDLL;
  e.ShowWindowDLL = ShowWindowDLL;
  e.HideWindowDLL = HideWindowDLL;
  e.GetDLLName = GetDLLName;
  e.GetNumberOfInputsOutputs = GetNumberOfInputsOutputs;
  e.GetParameterStruct = GetParameterStruct;
  e.GetDialogEnableStruct = GetDialogEnableStruct;
  e.CanSimulateDLL = CanSimulateDLL;
  e.InitSimulationDLL2 = InitSimulationDLL2;
  e.SimulateDLL2 = SimulateDLL2;
  e.EndSimulationDLL2 = EndSimulationDLL2;
  e.WriteToFile = WriteToFile;
  e.ReadFromFile = ReadFromFile;
  e.NumberOfLinesInSystemFile = NumberOfLinesInSystemFile;
  e.SetInputChar = SetInputChar;
  e.IsUserDLL32 = IsUserDLL32;
  return e;
}

// What a user presses in the window after the run.
void PressLikeAUser(TBlockState& state) {
  state.In1CursorEdit.SetText("2");
  Button2Click(state, 3);
  state.Out1CursorEdit.SetText("1");
  Button2Click(state, 5);
  AnalyzeButtonClick(state);
  for (const TMethod& method : Methods()) method.Click(state);
}

TEST(HostIdentifyParity, WindowAndCommandLineAgreeOnANoisyPT2TtPlant) {
  static int argc = 1;
  static char name[] = "test";
  static char* argv[] = {name, nullptr};
  if (!QApplication::instance()) new QApplication(argc, argv);
  host::TScenario scenario;
  scenario.Plant = host::ParsePlant("K=2,T=1.5,0.7,Tt=0.4");
  scenario.Steps = {{1, 0}};
  scenario.InOffset = 2;
  scenario.OutOffset = 1;
  scenario.NoiseSigma = 0.0002L;
  scenario.Seed = 3;
  scenario.StepWidth = 0.02L;
  scenario.Duration = 12;
  const host::TBlockExports exports = LinkedExports();
  std::string recording;
  host::THostSession session(exports, 0,
                             [&] { return std::make_unique<host::TScenarioSource>(scenario); });
  session.Run([&](const host::TSample& s) {
    char line[160];
    std::snprintf(line, sizeof line, "%.21Lg %.21Lg %.21Lg\n", s.Time, s.Input, s.Output);
    recording += line;
  });
  TBlockState& window = FindBlockForm(session.Record().Data())->State();
  TMessageCollector windowMessages;  // instead of the window's message boxes
  orb::TScopedMessageSink sink(&windowMessages);
  PressLikeAUser(window);

  TBlockState batch;
  TIdentifyOptions options;
  options.Dt = scenario.StepWidth;
  options.InOffset = "2";
  options.OutOffset = "1";
  TMessageCollector batchMessages;
  RunIdentify(
      batch, [&](IRecordingSink& sink) { ReadRecording(recording, sink); }, options, batchMessages);

  ASSERT_GT(window.FModelOutput.Count(), 0);
  EXPECT_TRUE(window.Type1RB);
  for (const auto& [field, edit] : window.Fields())
    EXPECT_EQ(edit->Text(), batch.FindField(field)->Text()) << field;
  EXPECT_EQ(window.FModelOutput.Count(), batch.FModelOutput.Count());
  ASSERT_EQ(windowMessages.Entries.size(), batchMessages.Entries.size());
  for (size_t i = 0; i < windowMessages.Entries.size(); ++i)
    EXPECT_EQ(windowMessages.Entries[i].Text, batchMessages.Entries[i].Text);
}

}  // namespace
}  // namespace velmora
