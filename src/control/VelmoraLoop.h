// The control loop of a plant and an ideal PID controller whose derivative acts
// on the measurement through a first-order filter of Tv/10:
//
//   u = Kp (r - y + 1/(Tn s) (r - y) - Tv s / (1 + Tf s) y) + d,  Tf = Tv/10,
//
// with the load d entering at the plant input. Frequency responses are exact,
// dead time included.
#pragma once

#include <complex>
#include <vector>

#include "control/VelmoraPlant.h"
#include "control/VelmoraTuning.h"

namespace velmora {

using TComplex = std::complex<double>;

// Tf / Tv of the derivative filter.
inline constexpr double kDerivativeFilter = 0.1;

bool HasIntegral(const TController& c);
bool HasDerivative(const TController& c);

// num(s) / den(s), evaluated so that high powers of a large s do not overflow.
TComplex RationalAt(const std::vector<double>& num, const std::vector<double>& den, TComplex s);

// G(s) with its dead time.
TComplex PlantAt(const TPlantTransfer& plant, TComplex s);

// The controller from the measurement to the plant input, C(s), sign reversed.
TComplex ControllerAt(const TController& c, TComplex s);

// C(s) G(s).
TComplex LoopAt(const TPlantTransfer& plant, const TController& c, TComplex s);

// Final values of the unit setpoint response and of the unit load response of
// a stable loop.
struct TFinalValues {
  double Setpoint = 0;
  double Load = 0;
};
TFinalValues LoopFinalValues(const TPlantTransfer& plant, const TController& c);

}  // namespace velmora
