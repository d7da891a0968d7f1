#include "tools/velmora/VelmoraCompareReport.h"

#include <cmath>
#include <cstdio>

#include "refine/RefineText.h"

namespace velmora {

namespace {

using json = nlohmann::ordered_json;

void AddFit(json& object, const TFitMeasures& fit) {
  object["fqs"] = static_cast<double>(fit.FQS);
  object["mean_error"] = static_cast<double>(fit.MeanError);
}

// Half-widths by parameter name; a parameter the data do not determine is null.
json IntervalJson(const TCompareRow& row) {
  const TStructureInfo& info = StructureInfo(row.Refinement->Model.Kind);
  const auto widths = row.RefinedCi95();
  json ci = json::object();
  for (int32_t i = 0; i < info.ParamCount; ++i)
    ci[info.ParamNames[i]] = std::isfinite(widths[i]) ? json(widths[i]) : json(nullptr);
  return ci;
}

json RowJson(const TCompareRow& row) {
  json object{{"method", row.Method}, {"structure", StructureInfo(row.Structure).Name}};
  if (!row.HasModel) {
    object["error"] = row.Error;
    return object;
  }
  object["params"] = ModelParamsJson(row.MethodPlant());
  AddFit(object, row.Fit);
  if (row.Refined()) {
    const TRefineResult& r = *row.Refinement;
    json refined{{"params", ModelParamsJson(row.RefinedPlant())}};
    AddFit(refined, r.Fit);
    refined["iterations"] = r.Iterations;
    refined["bound_hit"] = r.BoundHit;
    refined["at_window_edge"] = r.AtWindowEdge;
    if (row.ArxStartWon) refined["start"] = kArxMethod;
    refined["ci95"] = IntervalJson(row);
    refined["residual_whiteness"] = {{"lags_outside", r.Whiteness.LagsOutside},
                                     {"lags", r.Whiteness.Lags}};
    object["refined"] = refined;
  } else if (row.Refinement) {
    object["refine_error"] = row.Refinement->Reason;
  }
  return object;
}

std::string Number(const char* format, long double value) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, format, static_cast<double>(value));
  return buffer;
}

std::string Cell(std::string text, size_t width) {
  // Pads by characters, not bytes, so umlauts and the formula's signs line up.
  size_t chars = 0;
  for (const unsigned char c : text) chars += (c & 0xC0) != 0x80;
  if (chars < width) text.append(width - chars, ' ');
  return text + "  ";
}

// "K ±0.012 T1 ±0.034 Tt ±0.0021"; "?" where the data do not determine it.
std::string IntervalText(const TCompareRow& row) {
  const TStructureInfo& info = StructureInfo(row.Refinement->Model.Kind);
  const auto widths = row.RefinedCi95();
  std::string text;
  for (int32_t i = 0; i < info.ParamCount; ++i)
    text += std::string(i ? " " : "") + info.ParamNames[i] + " ±" +
            (std::isfinite(widths[i]) ? Number("%.2g", widths[i]) : "?");
  return text;
}

std::string Messages(const TCompareRow& row) {
  std::string text = row.HasModel ? "" : row.Error;
  if (row.ArxStartWon) text = "Start: ARX";
  for (const std::string& message : row.Messages)
    if (message != text) text += (text.empty() ? "" : " ") + message;
  return text;
}

}  // namespace

json ModelParamsJson(const TStepModel& model) {
  const TStructureInfo& info = StructureInfo(model.Kind);
  json params = json::object();
  for (int32_t i = 0; i < info.ParamCount; ++i) {
    params[info.ParamNames[i]] = model.Params[i];
    if (model.Kind == TStructureKind::kPTnTt && i == 1) params["n"] = model.Order;
  }
  return params;
}

void AddComparisonJson(json& report, const std::vector<TCompareRow>& rows) {
  json& comparison = report["comparison"] = json::array();
  for (const TCompareRow& row : rows) comparison.push_back(RowJson(row));
  if (rows.empty() || !rows.front().HasModel) return;
  const TCompareRow& best = rows.front();
  json object{{"method", best.Method},
              {"structure", StructureInfo(best.BestModel().Kind).Name},
              {"params", ModelParamsJson(best.BestPlant())}};
  AddFit(object, best.BestFit());
  report["best"] = object;
}

void AddValidationJson(json& report, const std::vector<TValidation>& validation,
                       const std::vector<TCompareRow>& rows) {
  json& list = report["validation"] = json::array();
  const TValidation* best = BestValidation(validation);
  for (const TValidation& v : validation) {
    json entry{{"method", v.Row->Method},
               {"structure", StructureInfo(v.Row->Refinement->Model.Kind).Name},
               {"fqs", static_cast<double>(v.FQS)},
               {"fit_percent", v.FitPercent}};
    if (&v == best && !rows.empty() && v.Row != &rows.front()) entry["best_by_validation"] = true;
    list.push_back(entry);
  }
}

std::string ValidationTable(const std::vector<TValidation>& validation,
                            const std::vector<TCompareRow>& rows) {
  std::string out =
      "Validierung:\n  " + Cell("Verfahren", 12) + Cell("Modell", 46) + Cell("FQS", 12) + "Fit %\n";
  const TValidation* best = BestValidation(validation);
  for (const TValidation& v : validation) {
    const bool marked = &v == best && !rows.empty() && v.Row != &rows.front();
    out += "  " + Cell(v.Row->Method, 12) + Cell(ModelFormula(v.Row->RefinedPlant()), 46) +
           Cell(Number("%.5g", v.FQS), 12) + Number("%.2f", v.FitPercent) +
           (marked ? "  bestes Modell der Validierung" : "") + "\n";
  }
  return out;
}

std::string ComparisonTable(const std::vector<TCompareRow>& rows) {
  std::string out = "Vergleich:\n  " + Cell("Verfahren", 12) + Cell("Modell", 46) +
                    Cell("FQS", 12) + Cell("Mittl. Fehler", 13) + Cell("optimiertes Modell", 46) +
                    Cell("FQS", 12) + Cell("Iter.", 5) + Cell("± (95 %)", 40) + "Meldungen\n";
  for (const TCompareRow& row : rows) {
    std::string line = "  " + Cell(row.Method, 12);
    if (row.HasModel)
      line += Cell(ModelFormula(row.MethodPlant()), 46) + Cell(Number("%.5g", row.Fit.FQS), 12) +
              Cell(Number("%.5g", row.Fit.MeanError), 13);
    else
      line += Cell("", 46) + Cell("", 12) + Cell("", 13);
    if (row.Refined())
      line += Cell(ModelFormula(row.RefinedPlant()), 46) +
              Cell(Number("%.5g", row.Refinement->Fit.FQS), 12) +
              Cell(std::to_string(row.Refinement->Iterations), 5) + Cell(IntervalText(row), 40);
    else
      line += Cell("", 46) + Cell("", 12) + Cell("", 5) + Cell("", 40);
    out += line + Messages(row) + "\n";
  }
  return out;
}

}  // namespace velmora
