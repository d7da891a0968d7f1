#include "design/VelmoraControllerText.h"

#include <charconv>

namespace velmora {

std::string SettingText(double value) {
  char buffer[32];
  const auto end =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6).ptr;
  return {buffer, end};
}

std::string ControllerText(std::span<const TControllerRow> rows, std::span<const int> selected,
                           const std::string& model) {
  std::string text = "Regler Kp (1 + 1/(Tn s) + Tv s) für " + model + "\n";
  text += "Regel\tTyp\tKp\tTn\tTv\n";
  for (int index : selected) {
    const TControllerRow& row = rows[static_cast<size_t>(index)];
    const auto& c = row.Tuning.Controller;
    if (!c) continue;
    text += std::string(RuleName(row.Rule)) + "\t" + ControllerTypeName(row.Type) + "\t" +
            SettingText(c->Kp) + "\t";
    if (c->Type != TControllerType::kP) text += SettingText(c->Tn);
    text += "\t";
    if (c->Type == TControllerType::kPID) text += SettingText(c->Tv);
    text += "\n";
  }
  return text;
}

std::vector<int> DefaultSelection(std::span<const TControllerRow> rows) {
  std::vector<int> selected;
  for (size_t i = 0; i < rows.size(); ++i) {
    const bool modern = rows[i].Rule == TTuningRule::kSimc || rows[i].Rule == TTuningRule::kAmigo;
    if (modern && rows[i].Tuning.Controller) selected.push_back(static_cast<int>(i));
  }
  return selected;
}

}  // namespace velmora
