#include "tools/velmora/VelmoraTuneReport.h"

#include <algorithm>

#include "design/VelmoraControllerText.h"
#include "design/VelmoraDesignChoice.h"

namespace velmora {

namespace {

using json = nlohmann::ordered_json;

// The description the rule used: K, T, L; KI, L without self-regulation; and
// T2 where SIMC's PID used the second lag (T is then T1).
json ModelJson(const TTuningModel& m) {
  json object = json::object();
  const bool integrating = m.SecondOrder ? m.SecondOrder->Integrating : m.FirstOrder.Integrating;
  const double gain = m.SecondOrder ? m.SecondOrder->K : m.FirstOrder.K;
  object[integrating ? "KI" : "K"] = gain;
  if (!integrating) object["T"] = m.SecondOrder ? m.SecondOrder->T1 : m.FirstOrder.T;
  if (m.SecondOrder) object["T2"] = m.SecondOrder->T2;
  object["L"] = m.SecondOrder ? m.SecondOrder->L : m.FirstOrder.L;
  return object;
}

// Every measure null for an unstable loop. A margin is also null where the
// loop has none to lose (no phase crossover, no gain crossover), Ms_worst where
// a corner of the box makes the loop unstable.
json ClosedLoopJson(const TControllerRow& row) {
  const TRobustness& r = *row.Robustness;
  const TLoopResponse& response = *row.Response;
  json object{{"stable", r.Stable}};
  const auto measure = [&](const char* key, std::optional<double> value) {
    if (r.Stable && value)
      object[key] = *value;
    else
      object[key] = nullptr;
  };
  measure("overshoot", response.Overshoot);
  measure("settling_time", response.SettlingTime);
  measure("iae_setpoint", response.IaeSetpoint);
  measure("iae_load", response.IaeLoad);
  measure("Ms", r.Ms);
  measure("Ms_worst", row.MsWorst);
  measure("gain_margin", r.GainMargin);
  measure("gain_margin_db",
          r.GainMargin ? std::optional(GainMarginDb(*r.GainMargin)) : std::nullopt);
  measure("phase_margin", r.PhaseMargin);
  measure("u_peak", response.InputPeak);
  measure("u_tv", response.InputVariation);
  return object;
}

// A refused rule has "error" and neither settings nor "closed_loop"; Tn is
// absent for P, Tv for P and PI; "overshoot_design" where the rule has one,
// "tau_c" where SIMC set one.
json RowJson(const TControllerRow& row) {
  json object{{"rule", RuleName(row.Rule)},
              {"type", ControllerTypeName(row.Type)},
              {"purpose", RulePurpose(row.Rule)}};
  if (const auto overshoot = RuleOvershootDesign(row.Rule)) object["overshoot_design"] = *overshoot;
  object["model"] = ModelJson(row.Tuning.Model);
  const auto& c = row.Tuning.Controller;
  if (!c) {
    object["error"] = row.Tuning.Refusal;
    return object;
  }
  object["Kp"] = c->Kp;
  if (c->Type != TControllerType::kP) object["Tn"] = c->Tn;
  if (c->Type == TControllerType::kPID) object["Tv"] = c->Tv;
  if (row.Tuning.TauC) object["tau_c"] = *row.Tuning.TauC;
  if (row.Robustness && row.Response) object["closed_loop"] = ClosedLoopJson(row);
  return object;
}

// Pads by characters, not bytes, so umlauts and Greek letters line up.
size_t Chars(const std::string& text) {
  return static_cast<size_t>(
      std::count_if(text.begin(), text.end(), [](unsigned char c) { return (c & 0xC0) != 0x80; }));
}

std::string Padded(std::string text, size_t width) {
  text.append(width - std::min(width, Chars(text)), ' ');
  return text;
}

}  // namespace

TTuneResult TuneBestModel(const std::vector<TCompareRow>& comparison, TBlockState& state,
                          std::optional<double> tauC) {
  TTuneResult result{ComparisonModel(comparison, -1, state), {}};
  // In measured mode a reverse-acting plant gets controllers of the negative sign.
  if (result.Model)
    result.Rows = state.MeasuredMode && result.Model->Plant.FirstOrder.K < 0
                      ? TuneReverseActing(result.Model->Plant, tauC, result.Model->Box)
                      : TuneControllers(result.Model->Plant, tauC, result.Model->Box);
  return result;
}

void AddControllerJson(json& report, const TTuneResult& result) {
  json& controllers = report["controllers"] = json::array();
  for (const TControllerRow& row : result.Rows) controllers.push_back(RowJson(row));
}

std::string ControllerTable(const TTuneResult& result) {
  if (!result.Model) return std::string("Regler: ") + kNoTuneModelText + "\n";
  const auto columns = ControllerColumns();
  std::vector<std::vector<std::string>> cells(result.Rows.size() + 1);
  std::vector<size_t> widths;
  for (const TControllerColumn& column : columns) {
    cells[0].push_back(column.Title);
    for (size_t i = 0; i < result.Rows.size(); ++i)
      cells[i + 1].push_back(column.Cell(result.Rows[i]));
    size_t width = 0;
    for (const auto& line : cells) width = std::max(width, Chars(line.back()));
    widths.push_back(width);
  }
  const TDesignModel& m = *result.Model;
  std::string out = "Regler für " + m.Formula + " (" + m.Source + "), Regeln lesen " +
                    DescriptionText(m.Plant.FirstOrder) + ":\n  Regler " + kControllerFormText +
                    ", Zeiten in s, Frequenzen in rad/s\n";
  if (const std::string tauC = TauCText(result.Rows); !tauC.empty()) out += "  " + tauC + "\n";
  out += "  " + UncertaintyText(m.Box) + "\n";
  for (const auto& line : cells) {
    std::string text = " ";
    for (size_t c = 0; c < line.size(); ++c)
      text += " " + (c + 1 < line.size() ? Padded(line[c], widths[c]) : line[c]);
    text.erase(text.find_last_not_of(' ') + 1);
    out += text + "\n";
  }
  return out;
}

}  // namespace velmora
