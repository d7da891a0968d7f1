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
  std::string note;
  if (!row.Response || !row.Response->SettlingTime) note = "nicht eingeschwungen";
  if (!row.MsWorst || *row.MsWorst > kMsWorstLimit)
    note += std::string(note.empty() ? "" : "; ") +
            (row.MsWorst ? "Ms im ungünstigsten Fall über 2" : "im ungünstigsten Fall instabil");
  return note;
}

std::string GainMarginDbCell(const TRow& row) {
  const auto& margin = row.Robustness ? row.Robustness->GainMargin : std::nullopt;
  return Margin(row, margin ? std::optional(GainMarginDb(*margin)) : std::nullopt, 3);
}

std::string MsWorstCell(const TRow& row) {
  if (!Stable(row)) return "";
  return row.MsWorst ? SettingText(*row.MsWorst, 3) : "instabil";
}

const std::array kColumns{
    TControllerColumn{"Regel", "Einstellregel",
                      [](const TRow& r) -> std::string { return RuleName(r.Rule); }},
    TControllerColumn{"Typ", "Reglertyp",
                      [](const TRow& r) -> std::string { return ControllerTypeName(r.Type); }},
    TControllerColumn{"Kp", "Reglerverstärkung",
                      [](const TRow& r) { return Value(Setting(r, &TController::Kp, true)); }},
    TControllerColumn{"Tn [s]", "Nachstellzeit",
                      [](const TRow& r) {
                        return Value(Setting(r, &TController::Tn, r.Type != TControllerType::kP));
                      }},
    TControllerColumn{"Tv [s]", "Vorhaltzeit (D-Anteil auf die Regelgröße, Filter Tv/10)",
                      [](const TRow& r) {
                        return Value(Setting(r, &TController::Tv, r.Type == TControllerType::kPID));
                      }},
    TControllerColumn{
        "Überschw. %", "Überschwingen der Führungssprungantwort in %",
        [](const TRow& r) { return Value(Measure(r, &TLoopResponse::Overshoot), 3); }},
    TControllerColumn{
        "Ausregelzeit [s]", "Ausregelzeit der Führungssprungantwort (2 %-Band)",
        [](const TRow& r) { return Value(Measure(r, &TLoopResponse::SettlingTime)); }},
    TControllerColumn{"IAE Führung", "Betragsintegral der Regelabweichung, Sollwertsprung",
                      [](const TRow& r) { return Value(Measure(r, &TLoopResponse::IaeSetpoint)); }},
    TControllerColumn{"IAE Störung",
                      "Betragsintegral der Regelabweichung, Störsprung am Streckeneingang",
                      [](const TRow& r) { return Value(Measure(r, &TLoopResponse::IaeLoad)); }},
    TControllerColumn{
        "max |u|",
        "Größter Betrag der Stellgröße nach dem Sollwertsprung, bezogen auf den "
        "Sprung",
        [](const TRow& r) { return Value(Measure(r, &TLoopResponse::InputPeak), 3); }},
    TControllerColumn{"Ms", "Maximum der Empfindlichkeit |1/(1 + L)|",
                      [](const TRow& r) {
                        const TRobustness* s = Stable(r);
                        return s ? SettingText(s->Ms, 3) : "";
                      }},
    TControllerColumn{"Ms ungünstig", "Ms im ungünstigsten Eckpunkt von K, T und L je ±10 %",
                      MsWorstCell},
    TControllerColumn{"Ampl.-Res.",
                      "Amplitudenreserve: "
                      "Faktor, um den die Kreisverstärkung wachsen darf",
                      [](const TRow& r) {
                        return Margin(r, r.Robustness ? r.Robustness->GainMargin : std::nullopt, 3);
                      }},
    TControllerColumn{"Ampl.-Res. [dB]", "Amplitudenreserve in dB", GainMarginDbCell},
    TControllerColumn{"ωπ [rad/s]",
                      "Frequenz, bei der die Phase des offenen Kreises −180° erreicht",
                      [](const TRow& r) {
                        return Value(Stable(r) ? r.Robustness->PhaseCrossover : std::nullopt, 3);
                      }},
    TControllerColumn{"Phasen-Res. °",
                      "Phasenreserve: "
                      "Abstand der Phase von −180° bei der Durchtrittsfrequenz",
                      [](const TRow& r) {
                        return Margin(r, r.Robustness ? r.Robustness->PhaseMargin : std::nullopt,
                                      3);
                      }},
    TControllerColumn{"ωD [rad/s]", "Durchtrittsfrequenz, bei der |L| = 1",
                      [](const TRow& r) {
                        return Value(Stable(r) ? r.Robustness->GainCrossover : std::nullopt, 3);
                      }},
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
  std::string text = std::string("Regler ") + kControllerFormText + ", für " + model + "\n";
  if (const std::string tauC = TauCText(rows); !tauC.empty()) text += tauC + "\n";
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

std::string TauCText(std::span<const TControllerRow> rows) {
  std::string text;
  for (const TControllerRow& row : rows) {
    if (!row.Tuning.TauC) continue;
    text += std::string(text.empty() ? "" : ", ") + "τc (" + RuleName(row.Rule) + " " +
            ControllerTypeName(row.Type) + ") = " + SettingText(*row.Tuning.TauC, 4) + " s";
  }
  return text;
}

std::string UncertaintyText(const TUncertainty& box) {
  const auto percent = [](double r) { return SettingText(100 * r, 3) + " %"; };
  return "Ms ungünstig für K ±" + percent(box.K) + ", T ±" + percent(box.T) + ", L ±" +
         percent(box.L);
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
