// Stability and robustness of the loop from its exact frequency response.
//
// Stability is counted by the Nyquist criterion on a contour just left of the
// imaginary axis, s = -sigma + j w, so that integrators and any other pole on
// the axis count as open-loop poles to the right of it and need no detour: the
// closed loop has Z = P - (change of arg(1 + L) over w from 0 to infinity)/pi
// roots to the right of the contour. A root that close to the axis counts as
// unstable.
#pragma once

#include <optional>

#include "control/VelmoraLoop.h"

namespace velmora {

struct TRobustness {
  bool Stable = false;
  // The rest only for a stable loop. Frequencies in rad per time unit.
  double Ms = 0;  // max |1/(1 + L(jw))|, at least its limit at high frequency (1, mostly)
  std::optional<double> GainMargin;      // absent: arg L never -180 deg where |L| < 1
  std::optional<double> PhaseCrossover;  // w of the gain margin
  std::optional<double> PhaseMargin;     // degrees, the smallest; absent: |L| is never 1
  std::optional<double> GainCrossover;   // w of the phase margin
};

// How far the identification may be off, relative: K, every time constant and
// the dead time each within +-(1 + K), ... of the model's.
struct TUncertainty {
  double K = 0.1, T = 0.1, L = 0.1;
};

// The plant with its gain times fK, every time constant times fT and the dead
// time times fL (an integrator keeps its gain KI).
TPlantTransfer ScaledPlant(TPlantTransfer plant, double fK, double fT, double fL);

// The largest Ms over the eight corners of the box; nothing when the loop is
// unstable at one of them.
std::optional<double> WorstCornerMs(const TPlantTransfer& plant, const TController& c,
                                    const TUncertainty& box);

// The plant must satisfy IsValidTransfer; the controller must be one a rule
// returns. A loop whose stability cannot be established counts as unstable.
TRobustness AnalyseLoop(const TPlantTransfer& plant, const TController& c);

}  // namespace velmora
