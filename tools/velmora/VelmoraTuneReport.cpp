#include "tools/velmora/VelmoraTuneReport.h"

#include <algorithm>

#include "design/VelmoraControllerText.h"
#include "design/VelmoraDesignChoice.h"

namespace velmora {

namespace {

using json = nlohmann::ordered_json;

// A value the record has, else nothing at all (skip) or null.
void Put(json& object, const char* key, const std::optional<double>& value, bool nullIfNone) {
  if (value)
    object[key] = *value;
  else if (nullIfNone)
    object[key] = nullptr;
}

json ModelJson(const TControllerModelJson& m) {
  json object = json::object();
  Put(object, "K", m.K, false);
  Put(object, "KI", m.KI, false);
  Put(object, "T", m.T, false);
  Put(object, "T2", m.T2, false);
  object["L"] = m.L;
  return object;
}

json ClosedLoopJson(const TClosedLoopJson& c) {
  json object{{"stable", c.stable}};
  Put(object, "overshoot", c.overshoot, true);
  Put(object, "settling_time", c.settling_time, true);
  Put(object, "iae_setpoint", c.iae_setpoint, true);
  Put(object, "iae_load", c.iae_load, true);
  Put(object, "Ms", c.Ms, true);
  Put(object, "Ms_worst", c.Ms_worst, true);
  Put(object, "gain_margin", c.gain_margin, true);
  Put(object, "gain_margin_db", c.gain_margin_db, true);
  Put(object, "phase_margin", c.phase_margin, true);
  Put(object, "u_peak", c.u_peak, true);
  Put(object, "u_tv", c.u_tv, true);
  return object;
}

json RowJson(const TControllerJson& row) {
  json object{{"rule", row.rule}, {"type", row.type}, {"purpose", row.purpose}};
  if (row.overshoot_design) object["overshoot_design"] = *row.overshoot_design;
  object["model"] = ModelJson(row.model);
  Put(object, "Kp", row.Kp, false);
  Put(object, "Tn", row.Tn, false);
  Put(object, "Tv", row.Tv, false);
  Put(object, "tau_c", row.tau_c, false);
  if (row.closed_loop) object["closed_loop"] = ClosedLoopJson(*row.closed_loop);
  if (row.error) object["error"] = *row.error;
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
  if (result.Model) result.Rows = TuneControllers(result.Model->Plant, tauC);
  return result;
}

void AddControllerJson(json& report, const TTuneResult& result) {
  json& controllers = report["controllers"] = json::array();
  for (const TControllerJson& row : ControllerJson(result.Rows))
    controllers.push_back(RowJson(row));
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
