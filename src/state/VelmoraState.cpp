#include "state/VelmoraState.h"

#include "state/VelmoraNorm.h"

namespace velmora {

namespace {
// "%8.3g" fields without range, and "%12.4g" fields with the range 0 to 1E30.
void Short(orb::TRealEdit& field, bool readOnly) {
  field.Format = "%8.3g";
  field.ReadOnly = readOnly;
  field.Tag = -1;
}
void Long(orb::TRealEdit& field, bool readOnly) {
  field.Format = "%12.4g";
  field.MinValue = 0;
  field.MaxValue = 1e30L;
  field.ReadOnly = readOnly;
  field.Tag = -1;
}
}  // namespace

TBlockState::TBlockState() {
  fields_ = {
      {"t1CursorEdit", &t1CursorEdit},
      {"t2CursorEdit", &t2CursorEdit},
      {"In1CursorEdit", &In1CursorEdit},
      {"In2CursorEdit", &In2CursorEdit},
      {"Out1CursorEdit", &Out1CursorEdit},
      {"Out2CursorEdit", &Out2CursorEdit},
      {"dtCursorEdit", &dtCursorEdit},
      {"tStartEdit", &tStartEdit},
      {"tEndEdit", &tEndEdit},
      {"InOffsetEdit", &InOffsetEdit},
      {"OutOffsetEdit", &OutOffsetEdit},
      {"t1CursorNormEdit", &t1CursorNormEdit},
      {"y1CursorNormEdit", &y1CursorNormEdit},
      {"t2CursorNormEdit", &t2CursorNormEdit},
      {"y2CursorNormEdit", &y2CursorNormEdit},
      {"dtNormEdit", &dtNormEdit},
      {"dyNormEdit", &dyNormEdit},
      {"dydtNormEdit", &dydtNormEdit},
      {"y2y1NormEdit", &y2y1NormEdit},
      {"InEdit", &InEdit},
      {"OutEdit", &OutEdit},
      {"KSEdit", &KSEdit},
      {"KISEdit", &KISEdit},
      {"TuEdit", &TuEdit},
      {"TgEdit", &TgEdit},
      {"FQSKuepfEdit", &FQSKuepfEdit},
      {"MeanErrorKuepfEdit", &MeanErrorKuepfEdit},
      {"TtEdit", &TtEdit},
      {"T1Edit", &T1Edit},
      {"FQSStrejcEdit", &FQSStrejcEdit},
      {"MeanErrorStrejcEdit", &MeanErrorStrejcEdit},
      {"TuTuTgEdit", &TuTuTgEdit},
      {"TgTuTgEdit", &TgTuTgEdit},
      {"TgTuEdit", &TgTuEdit},
      {"T1TuTgEdit", &T1TuTgEdit},
      {"T2TuTgEdit", &T2TuTgEdit},
      {"FQSTuTgEdit", &FQSTuTgEdit},
      {"MeanErrorTuTgEdit", &MeanErrorTuTgEdit},
      {"T1NaslinEdit", &T1NaslinEdit},
      {"T2NaslinEdit", &T2NaslinEdit},
      {"FQSNaslinEdit", &FQSNaslinEdit},
      {"MeanErrorNaslinEdit", &MeanErrorNaslinEdit},
      {"TtOrmannEdit", &TtOrmannEdit},
      {"T1OrmannEdit", &T1OrmannEdit},
      {"T2OrmannEdit", &T2OrmannEdit},
      {"FQSOrmannEdit", &FQSOrmannEdit},
      {"MeanErrorOrmannEdit", &MeanErrorOrmannEdit},
      {"T10Edit", &T10Edit},
      {"T50Edit", &T50Edit},
      {"T90Edit", &T90Edit},
      {"TaEdit", &TaEdit},
      {"nEdit", &nEdit},
      {"FQSPTnEdit", &FQSPTnEdit},
      {"MeanErrorPTnEdit", &MeanErrorPTnEdit},
      {"MP1Edit", &MP1Edit},
      {"MP2Edit", &MP2Edit},
      {"TauEdit", &TauEdit},
      {"DEdit", &DEdit},
      {"w0Edit", &w0Edit},
      {"FQSPT2SEdit", &FQSPT2SEdit},
      {"MeanErrorPT2SEdit", &MeanErrorPT2SEdit},
      {"T10TLEdit", &T10TLEdit},
      {"T40TLEdit", &T40TLEdit},
      {"T80TLEdit", &T80TLEdit},
      {"MueTLEdit", &MueTLEdit},
      {"T1TLEdit", &T1TLEdit},
      {"T2TLEdit", &T2TLEdit},
      {"TtTLEdit", &TtTLEdit},
      {"FQSTLEdit", &FQSTLEdit},
      {"MeanErrorTLEdit", &MeanErrorTLEdit},
  };

  for (auto* f : {&t1CursorEdit, &t2CursorEdit, &In1CursorEdit, &In2CursorEdit, &Out1CursorEdit,
                  &Out2CursorEdit, &dtCursorEdit})
    Short(*f, false);
  for (auto* f : {&tStartEdit, &tEndEdit, &InOffsetEdit, &OutOffsetEdit, &t1CursorNormEdit,
                  &y1CursorNormEdit, &t2CursorNormEdit, &y2CursorNormEdit, &dtNormEdit, &dyNormEdit,
                  &dydtNormEdit, &y2y1NormEdit})
    Short(*f, true);
  Short(NoiseEdit, true);
  for (auto& [name, field] : fields_) {
    auto* real = dynamic_cast<orb::TRealEdit*>(field);
    if (real && real->Format != "%8.3g") {
      std::string_view n = name;
      Long(*real, n.starts_with("FQS") || n.starts_with("MeanError"));
    }
  }
  nEdit.Format = "%3d";
  nEdit.Tag = 0;
  for (TButtonState* button : MethodButtons()) button->Enabled = false;
  InEdit.OnChange = OutEdit.OnChange = [this] { OutEditChange(*this); };
}

void TBlockState::Repaint(unsigned paintBoxes) const {
  if (View) View->Repaint(paintBoxes);
}

void TBlockState::Changed() const {
  if (View) View->StateChanged();
}

void TBlockState::CheckPlantType(int type) {
  Type1RB = type == 1;
  Type2RB = type == 2;
  Type3RB = type == 3;
}

void TBlockState::CheckOscillation(int type) {
  Type4RB = type == 4;
  Type5RB = type == 5;
}

std::array<TButtonState*, 8> TBlockState::MethodButtons() {
  return {&KuepfmuellerButton, &OrmannsButton, &StrejcButton, &NaslinButton,
          &PT1T2TuTgButton,    &PTnButton,     &PT2SButton,   &ThalLarsenButton};
}

orb::TNumericEdit* TBlockState::FindField(std::string_view name) const {
  for (const auto& [n, field] : fields_)
    if (name == n) return field;
  return nullptr;
}

}  // namespace velmora
