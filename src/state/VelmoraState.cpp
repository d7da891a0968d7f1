#include "state/VelmoraState.h"

#include "state/VelmoraMethodFields.h"
#include "state/VelmoraNorm.h"

namespace velmora {

namespace {
// "%8.3g" fields without range, and result fields with the range 0 to 1E30.
void Short(orb::TRealEdit& field, bool readOnly) {
  field.Format = "%8.3g";
  field.ReadOnly = readOnly;
  field.Tag = -1;
}
void Long(orb::TRealEdit& field, const char* format, bool readOnly) {
  field.Format = format;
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
  };
  for (auto* f : {&t1CursorEdit, &t2CursorEdit, &In1CursorEdit, &In2CursorEdit, &Out1CursorEdit,
                  &Out2CursorEdit, &dtCursorEdit})
    Short(*f, false);
  for (auto* f : {&tStartEdit, &tEndEdit, &InOffsetEdit, &OutOffsetEdit, &t1CursorNormEdit,
                  &y1CursorNormEdit, &t2CursorNormEdit, &y2CursorNormEdit, &dtNormEdit, &dyNormEdit,
                  &dydtNormEdit, &y2y1NormEdit})
    Short(*f, true);
  for (auto* f : {&InEdit, &OutEdit, &KSEdit, &KISEdit}) Long(*f, "%12.4g", false);
  for (const TMethodFields* method : MethodFields()) {
    for (const TResultField& result : method->Results) AddMethodField(result, false);
    AddMethodField(method->Fqs, true);
    AddMethodField(method->MeanError, true);
  }
  for (TButtonState* button : MethodButtons()) button->Enabled = false;
  InEdit.OnChange = OutEdit.OnChange = [this] { OutEditChange(*this); };
}

void TBlockState::AddMethodField(const TResultField& result, bool readOnly) {
  orb::TNumericEdit& field = result.Field.Get(*this);
  fields_.emplace_back(result.Field.Name, &field);
  if (auto* real = dynamic_cast<orb::TRealEdit*>(&field)) {
    Long(*real, result.Format, readOnly);
  } else if (auto* count = dynamic_cast<orb::TIntegerEdit*>(&field)) {
    count->Format = result.Format;
    count->ReadOnly = readOnly;
  }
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

std::vector<TButtonState*> TBlockState::MethodButtons() {
  std::vector<TButtonState*> buttons;
  for (const TMethodFields* method : MethodFields()) buttons.push_back(&(this->*method->Button));
  return buttons;
}

orb::TNumericEdit* TBlockState::FindField(std::string_view name) const {
  for (const auto& [n, field] : fields_)
    if (name == n) return field;
  return nullptr;
}

}  // namespace velmora
