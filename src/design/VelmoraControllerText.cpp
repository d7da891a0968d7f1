#include "design/VelmoraControllerText.h"

#include <array>
#include <charconv>
#include <cmath>
#include <optional>

namespace velmora {

namespace {

using TRow = TControllerRow;

// Only for a stable loop: its measures mean nothing otherwise.
const TRobustness* Stable(const TRow& row) {
  return row.Robustness && row.Robustness->Stable ? &*row.Robustness : nullptr;
}

std::string Value(std::optional<double> value, int digits = 4) {
  return value ? SettingText(*value, digits) : "";
}

// A margin the loop does not have to lose is unlimited.
std::string Margin(const TRow& row, std::optional<double> value, int digits = 4) {
  if (!Stable(row)) return "";
  return value ? SettingText(*value, digits) : "∞";
}

std::optional<double> Setting(const TRow& row, double TController::*member, bool used) {
  const auto& c = row.Tuning.Controller;
  if (!c || !used) return std::nullopt;
  return (*c).*member;
}

std::optional<double> Measure(const TRow& row, std::optional<double> TLoopResponse::*member) {
  if (!Stable(row) || !row.Response) return std::nullopt;
  return (*row.Response).*member;
}

std::string Note(const TRow& row) {
  if (!row.Tuning.Controller) return row.Tuning.Refusal;
  if (!row.Robustness) return "Modell ungültig";
  if (!row.Robustness->Stable) return "instabil";
  if (!row.Response || !row.Response->SettlingTime) return "nicht eingeschwungen";
  return "";
}

const std::array kColumns{
    TControllerColumn{"Regel", "Einstellregel",
                      [](const TRow& r) -> std::string { return RuleName(r.Rule); }},
    TControllerColumn{"Typ", "Reglertyp",
                      [](const TRow& r) -> std::string { return ControllerTypeName(r.Type); }},
    TControllerColumn{"Kp", "Reglerverstärkung",
                      [](const TRow& r) { return Value(Setting(r, &TController::Kp, true)); }},
    TControllerColumn{"Tn", "Nachstellzeit",
                      [](const TRow& r) {
                        return Value(Setting(r, &TController::Tn, r.Type != TControllerType::kP));
                      },
                      TFieldUnit::kTime},
    TControllerColumn{"Tv", "Vorhaltzeit",
                      [](const TRow& r) {
                        return Value(Setting(r, &TController::Tv, r.Type == TControllerType::kPID));
                      },
                      TFieldUnit::kTime},
    TControllerColumn{
        "Überschw. %", "Überschwingen der Führungssprungantwort in %",
        [](const TRow& r) { return Value(Measure(r, &TLoopResponse::Overshoot), 3); }},
    TControllerColumn{"Ausregelzeit", "Ausregelzeit der Führungssprungantwort (2 %-Band)",
                      [](const TRow& r) { return Value(Measure(r, &TLoopResponse::SettlingTime)); },
                      TFieldUnit::kTime},
    TControllerColumn{"IAE Führung", "Betragsintegral der Regelabweichung, Sollwertsprung",
                      [](const TRow& r) { return Value(Measure(r, &TLoopResponse::IaeSetpoint)); }},
    TControllerColumn{"IAE Störung",
                      "Betragsintegral der Regelabweichung, Störsprung am Streckeneingang",
                      [](const TRow& r) { return Value(Measure(r, &TLoopResponse::IaeLoad)); }},
    TControllerColumn{"Ms", "Maximum der Empfindlichkeit |1/(1 + L)|",
                      [](const TRow& r) {
                        const TRobustness* s = Stable(r);
                        return s ? SettingText(s->Ms, 3) : "";
                      }},
    TControllerColumn{"Ampl.-Res.",
                      "Amplitudenreserve: "
                      "Faktor, um den die Kreisverstärkung wachsen darf",
                      [](const TRow& r) {
                        return Margin(r, r.Robustness ? r.Robustness->GainMargin : std::nullopt, 3);
                      }},
    TControllerColumn{"ωπ", "Frequenz, bei der die Phase des offenen Kreises −180° erreicht",
                      [](const TRow& r) {
                        return Value(Stable(r) ? r.Robustness->PhaseCrossover : std::nullopt, 3);
                      },
                      TFieldUnit::kFrequency},
    TControllerColumn{"Phasen-Res. °",
                      "Phasenreserve: "
                      "Abstand der Phase von −180° bei der Durchtrittsfrequenz",
                      [](const TRow& r) {
                        return Margin(r, r.Robustness ? r.Robustness->PhaseMargin : std::nullopt,
                                      3);
                      }},
    TControllerColumn{"ωD", "Durchtrittsfrequenz, bei der |L| = 1",
                      [](const TRow& r) {
                        return Value(Stable(r) ? r.Robustness->GainCrossover : std::nullopt, 3);
                      },
                      TFieldUnit::kFrequency},
    TControllerColumn{"Hinweis", "Warum eine Regel nicht anwendbar ist oder der Kreis nicht taugt",
                      Note},
};

}  // namespace

std::string SettingText(double value, int digits) {
  char buffer[32];
  const auto end =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits).ptr;
  return {buffer, end};
}

std::span<const TControllerColumn> ControllerColumns() {
  return kColumns;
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
