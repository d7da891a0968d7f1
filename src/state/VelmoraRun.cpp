#include "state/VelmoraRun.h"

#include <cstring>

#include "state/VelmoraNorm.h"

namespace velmora {

static_assert(sizeof(long double) >= 10 && __LDBL_MANT_DIG__ == 64,
              "long double must be the x87 80-bit extended type");

namespace {
// Loads a packed 10-byte extended value straight into the FPU where there is one.
long double ReadExtended(const unsigned char* bytes) {
  long double value;
#if defined(__x86_64__) || defined(__i386__)
  asm("fldt %1" : "=t"(value) : "m"(*reinterpret_cast<const unsigned char(*)[10]>(bytes)));
#else
  std::memcpy(&value, bytes, 10);
#endif
  return value;
}

// "Not above 2.5" also holds a NaN back.
bool Gated(const TBlockState& state, long double enable) {
  return state.FEnableInput && !(enable > 2.5L);
}

void Append(TBlockState& state, long double stepWidth, long double input, long double output) {
  state.FRecTime.Add(state.FSampleCount * stepWidth);
  state.FRecInput.Add(input);
  state.FRecOutput.Add(output);
  ++state.FSampleCount;
}
}  // namespace

TStepInputs ReadPackedInputs(const void* inputs) {
  const auto* bytes = static_cast<const unsigned char*>(inputs);
  return {ReadExtended(bytes), ReadExtended(bytes + 10), ReadExtended(bytes + 20)};
}

void RecordSample(TBlockState& state, long double stepWidth, const TStepInputs& inputs) {
  if (!Gated(state, inputs.Enable)) Append(state, stepWidth, inputs.Input, inputs.Output);
}

void RecordPackedSample(TBlockState& state, long double stepWidth, const void* inputs) {
  const auto* bytes = static_cast<const unsigned char*>(inputs);
  if (state.FEnableInput && Gated(state, ReadExtended(bytes + 20))) return;
  Append(state, stepWidth, ReadExtended(bytes), ReadExtended(bytes + 10));
}

void ResetResults(TBlockState& state) {
  for (orb::TRealEdit* field : {&state.KSEdit, &state.KISEdit, &state.InEdit, &state.OutEdit})
    field->SetValue(0);
  state.CheckPlantType(3);
  state.CheckOscillation(4);
  for (orb::TRealEdit* field : {&state.TuEdit, &state.TgEdit, &state.T1Edit, &state.TtEdit,
                                &state.T10Edit, &state.T50Edit, &state.T90Edit, &state.TaEdit})
    field->SetValue(0);
  state.nEdit.SetValue(0);
  for (orb::TRealEdit* field :
       {&state.T1NaslinEdit, &state.T2NaslinEdit, &state.T1TLEdit,     &state.T2TLEdit,
        &state.TtTLEdit,     &state.T10TLEdit,    &state.T40TLEdit,    &state.T80TLEdit,
        &state.MueTLEdit,    &state.T1TuTgEdit,   &state.T2TuTgEdit,   &state.TuTuTgEdit,
        &state.TgTuTgEdit,   &state.TgTuEdit,     &state.TtOrmannEdit, &state.T1OrmannEdit,
        &state.T2OrmannEdit, &state.MP1Edit,      &state.MP2Edit,      &state.TauEdit,
        &state.DEdit,        &state.w0Edit})
    field->SetValue(0);
  for (orb::TRealEdit* field :
       {&state.FQSKuepfEdit, &state.MeanErrorKuepfEdit, &state.FQSStrejcEdit,
        &state.MeanErrorStrejcEdit, &state.FQSPTnEdit, &state.MeanErrorPTnEdit,
        &state.FQSNaslinEdit, &state.MeanErrorNaslinEdit, &state.FQSTuTgEdit,
        &state.MeanErrorTuTgEdit, &state.FQSOrmannEdit, &state.MeanErrorOrmannEdit,
        &state.FQSPT2SEdit, &state.MeanErrorPT2SEdit, &state.FQSTLEdit, &state.MeanErrorTLEdit})
    field->SetValue(0);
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
  state.FSampleCount = 0;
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
