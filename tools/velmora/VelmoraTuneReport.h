// The controllers of `velmora identify --tune`: designed for the comparison's
// best model, their JSON key and their table in the text report.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "compare/VelmoraCompare.h"
#include "control/VelmoraControllers.h"
#include "design/VelmoraDesignPlant.h"

namespace velmora {

struct TTuneResult {
  std::optional<TDesignModel> Model;  // nothing when the comparison gave none
  std::vector<TControllerRow> Rows;
};

inline constexpr const char* kNoTuneModelText = "Kein Modell für den Reglerentwurf.";

// Every rule and controller type on the best model of the ranked comparison.
TTuneResult TuneBestModel(const std::vector<TCompareRow>& comparison, TBlockState& state,
                          std::optional<double> tauC);

// Adds "controllers", one object per row in the rows' order: the settings, or
// "error" for a refused rule; "closed_loop" with null for a measure the loop
// has not.
void AddControllerJson(nlohmann::ordered_json& report, const TTuneResult& result);

// The model and the controller table, one line per row.
std::string ControllerTable(const TTuneResult& result);

}  // namespace velmora
