#include "control/VelmoraControllers.h"

#include <cmath>

namespace velmora {

double GainMarginDb(double gainMargin) {
  return 20 * std::log10(gainMargin);
}

std::vector<TControllerRow> TuneControllers(const TPlant& plant, std::optional<double> tauC,
                                            const TUncertainty& box) {
  std::vector<TControllerRow> rows;
  for (const TTuningRow& t : TuningRows()) {
    TControllerRow row{t.Rule, t.Type, Tune(t.Rule, t.Type, plant, tauC), {}, {}, {}};
    if (row.Tuning.Controller && IsValidTransfer(plant.Transfer)) {
      const TController& c = *row.Tuning.Controller;
      row.Robustness = AnalyseLoop(plant.Transfer, c);
      row.Response = SimulateLoop(plant.Transfer, c, *row.Robustness);
      if (row.Robustness->Stable) row.MsWorst = WorstCornerMs(plant.Transfer, c, box);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace velmora
