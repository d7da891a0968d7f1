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

std::vector<TControllerRow> TuneReverseActing(const TPlant& plant, std::optional<double> tauC,
                                              const TUncertainty& box) {
  TPlant mirror = plant;
  for (double& b : mirror.Transfer.Num) b = -b;
  mirror.FirstOrder.K = -mirror.FirstOrder.K;
  if (mirror.SecondOrder) mirror.SecondOrder->K = -mirror.SecondOrder->K;
  std::vector<TControllerRow> rows = TuneControllers(mirror, tauC, box);
  for (TControllerRow& row : rows) {
    if (row.Tuning.Controller) row.Tuning.Controller->Kp = -row.Tuning.Controller->Kp;
    row.Tuning.Model.FirstOrder.K = plant.FirstOrder.K;
    if (row.Tuning.Model.SecondOrder && plant.SecondOrder)
      row.Tuning.Model.SecondOrder->K = plant.SecondOrder->K;
  }
  return rows;
}

}  // namespace velmora
