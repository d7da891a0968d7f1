// The closed loop in the time domain: a unit setpoint step at t = 0, then a
// unit load step at the plant input once the setpoint response has settled.
//
// The loop without its dead time is one linear system (plant, integrator,
// derivative filter) sampled exactly by the matrix exponential; the dead time
// is a whole number of steps of the delayed plant input, which is taken as
// linear between the steps, jumps kept where they happen. Without a dead time
// the loop is closed algebraically and sampled exactly as it is.
#pragma once

#include <optional>
#include <vector>

#include "control/VelmoraLoop.h"
#include "control/VelmoraRobustness.h"

namespace velmora {

struct TLoopResponse {
  double Step = 0;
  std::vector<double> Time;    // 0, Step, 2 Step, ...
  std::vector<double> Output;  // setpoint step at 0 and load step at LoadStart together
  std::vector<double> Input;   // the controller's output u at the same times, load excluded
  double LoadStart = 0;        // when the setpoint response settled, else half the horizon
  // Only for a stable loop: the actuator's effort after the setpoint step up
  // to the load step, per unit of setpoint: max |u| and the total variation
  // sum |u_k - u_k-1|, from rest.
  std::optional<double> InputPeak;
  std::optional<double> InputVariation;
  // Only for a stable loop whose responses settled within the horizon. Both
  // responses are measured against their own final values, so a P controller's
  // lasting offset does not count as error.
  std::optional<double> Overshoot;     // % of the setpoint response's final value
  std::optional<double> SettlingTime;  // last entry into +-2 % of that final value
  std::optional<double> IaeSetpoint;   // integral of |final value - y|, setpoint response
  std::optional<double> IaeLoad;       // the same for the load response alone
};

// The responses of the loop; robustness is AnalyseLoop's result for the same
// loop and sets the time scale. The horizon of a stable loop covers its
// slowest real mode. An unstable loop gets its curves up to where
// they leave all reasonable bounds, and no measures.
TLoopResponse SimulateLoop(const TPlantTransfer& plant, const TController& c,
                           const TRobustness& robustness);

}  // namespace velmora
