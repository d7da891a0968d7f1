#include "control/VelmoraControllers.h"

namespace velmora {

std::vector<TControllerRow> TuneControllers(const TPlant& plant, std::optional<double> tauC) {
  std::vector<TControllerRow> rows;
  for (const TTuningRow& t : TuningRows()) {
    TControllerRow row{t.Rule, t.Type, Tune(t.Rule, t.Type, plant, tauC), {}, {}};
    if (row.Tuning.Controller && IsValidTransfer(plant.Transfer)) {
      row.Robustness = AnalyseLoop(plant.Transfer, *row.Tuning.Controller);
      row.Response = SimulateLoop(plant.Transfer, *row.Tuning.Controller, *row.Robustness);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace velmora
