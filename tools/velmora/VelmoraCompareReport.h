// The comparison of `velmora identify --compare/--refine`: its JSON keys and
// its table in the text report.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "compare/VelmoraCompare.h"

namespace velmora {

// {"K": .., "T1": .., "Tt": ..}; P-Tn adds its "n".
nlohmann::ordered_json ModelParamsJson(const TStepModel& model);

// Adds "comparison" (one object per row, in the rows' order) and, when the
// first row has a model, "best" to report.
void AddComparisonJson(nlohmann::ordered_json& report, const std::vector<TCompareRow>& rows);

// Adds "validation": [{"method", "structure", "fqs", "fit_percent"}], one per
// refined model; the best by its fit carries "best_by_validation" when it is
// not the best by FQS (the first row).
void AddValidationJson(nlohmann::ordered_json& report, const std::vector<TValidation>& validation,
                       const std::vector<TCompareRow>& rows);
std::string ValidationTable(const std::vector<TValidation>& validation,
                            const std::vector<TCompareRow>& rows);

// The ranking as a table, one line per row, the messages in the last column.
std::string ComparisonTable(const std::vector<TCompareRow>& rows);

}  // namespace velmora
