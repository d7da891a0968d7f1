#include "state/VelmoraRun.h"

#include "components/OrbMessages.h"
#include "state/VelmoraMethodFields.h"
#include "state/VelmoraNorm.h"

namespace velmora {

TStepInputs ReadPackedInputs(const void* inputs) {
  const auto* bytes = static_cast<const unsigned char*>(inputs);
  return {ReadExtended(bytes), ReadExtended(bytes + 10), ReadExtended(bytes + 20)};
}

void RecordSample(TBlockState& state, long double stepWidth, const TStepInputs& inputs) {
  if (!HeldBack(state, inputs.Enable)) AppendSample(state, stepWidth, inputs.Input, inputs.Output);
}

void EndFullRecording(TBlockState& state, int32_t count) {
  for (orb::TSingleList* list : {&state.FRecTime, &state.FRecInput, &state.FRecOutput})
    if (list->Count() > count) list->DeleteAndFree(count);
  state.FRecordingFull = true;
  state.StatusText = "Kein Speicher mehr.";
  orb::MessageSink().ShowMessageBox(
      "Nicht genügend Speicher: die Aufzeichnung endet nach " + std::to_string(count) + " Werten.",
      "Fehler", orb::kMbIconStop);
}

void ClearDerivedResults(const TBlockState& state) {
  if (state.View) state.View->ResultsCleared();
}

void ClearAnalysis(TBlockState& state) {
  for (orb::TRealEdit* field : {&state.KSEdit, &state.KISEdit, &state.InEdit, &state.OutEdit})
    field->SetValue(0);
  state.CheckPlantType(3);
  state.CheckOscillation(4);
  ClearDerivedResults(state);
}

void ResetResults(TBlockState& state) {
  ClearAnalysis(state);
  ClearMethodResults(state);
  state.FModelTime.Clear();
  state.FModelOutput.Clear();
  for (TButtonState* button : state.MethodButtons()) button->Enabled = false;
}

void InitSimulation(TBlockState& state, long double stepWidth, const TStepInputs& inputs) {
  state.FRecTime.Clear();
  state.FRecInput.Clear();
  state.FRecOutput.Clear();
  state.Repaint(kPaintBox1 | kPaintBox2 | kPaintBox3);
  state.StatusText = "Rechne...";
  state.HintText.clear();  // it advised on the last recording
  state.RecordingSource.clear();
  state.TimeUnit.assign(1, 's');  // a run counts in seconds
  state.FSampleCount = 0;
  state.FRecordingFull = false;
  ResetResults(state);
  state.Changed();
  RecordSample(state, stepWidth, inputs);
}

void Simulate(TBlockState& state, long double stepWidth, const TStepInputs& inputs) {
  RecordSample(state, stepWidth, inputs);
}

void EndSimulation(TBlockState& state) {
  // A run that recorded nothing keeps the window at 0 to 0.
  const int32_t n = state.FRecTime.Count();
  state.tStartEdit.SetValue(0);
  state.tEndEdit.SetValue(n > 0 ? state.FRecTime.GetValue(n - 1) : 0);
  state.InOffsetEdit.SetValue(0);
  state.OutOffsetEdit.SetValue(0);
  Normalise(state);
  state.Repaint(kAllPaintBoxes);
  state.StatusText = "Fertig.";
  state.Changed();
}

}  // namespace velmora
