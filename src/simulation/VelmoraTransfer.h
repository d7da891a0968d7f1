// A continuous model with its dead time as the layers above the simulation
// share it: the rational form of a fitted model, and the plant the controllers
// are designed and evaluated on.
#pragma once

#include <vector>

#include "simulation/OrbSimul.h"

namespace velmora {

// G(s) = (Num[0] + Num[1] s + ...) / (Den[0] + Den[1] s + ...) e^(-DeadTime s).
struct TPlantTransfer {
  std::vector<double> Num;
  std::vector<double> Den;
  double DeadTime = 0;
};

// The same model as the simulation's input record; at most orb::kMaxOrder + 1
// coefficients each.
orb::TTransferModel ToTransferModel(const TPlantTransfer& transfer);

}  // namespace velmora
