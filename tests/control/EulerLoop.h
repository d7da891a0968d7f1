// An independent reference for the closed loop: explicit Euler with a tiny
// step on a chain of first-order lags, optionally behind an integrator, the
// dead time as a buffer of whole Euler steps, and the controller written out
// term by term.
#pragma once

#include <cmath>
#include <vector>

#include "control/VelmoraTuning.h"

namespace velmora::test {

// K e^(-L s) / prod (1 + T_i s), or KI e^(-L s) / (s prod (1 + T_i s)).
struct TEulerPlant {
  double K;
  std::vector<double> Lags;
  double L;
  bool Integrating = false;
};

// y at every Euler step of h up to `end`, setpoint 1 from 0, load 1 from
// loadStart; with actuator, also the controller's output (load excluded).
inline std::vector<double> EulerLoop(const TEulerPlant& p, const TController& c, double h,
                                     double end, double loadStart,
                                     std::vector<double>* actuator = nullptr) {
  const size_t delay = static_cast<size_t>(std::lround(p.L / h));
  const size_t steps = static_cast<size_t>(end / h) + 1;
  const bool integral = c.Type != TControllerType::kP;
  const bool derivative = c.Type == TControllerType::kPID && c.Tv > 0;
  const double tf = c.Tv / 10;
  std::vector<double> x(p.Lags.size(), 0.0), u(steps, 0.0), y(steps, 0.0);
  if (actuator) actuator->assign(steps, 0.0);
  double integ = 0, filt = 0, plantIntegral = 0;
  for (size_t k = 0; k < steps; ++k) {
    const double t = k * h;
    const double out = x.empty() ? plantIntegral : x.back();
    y[k] = out;
    const double d = t >= loadStart ? 1 : 0;
    const double controller = c.Kp * (1 - out + (integral ? integ / c.Tn : 0) -
                                      (derivative ? c.Tv / tf * (out - filt) : 0));
    if (actuator) (*actuator)[k] = controller;
    u[k] = controller + d;
    const double w = k >= delay ? u[k - delay] : 0;
    integ += h * (1 - out);
    if (derivative) filt += h * (out - filt) / tf;
    double in = p.K * w;
    if (p.Integrating) {
      const double before = plantIntegral;
      plantIntegral += h * in;
      in = before;
    }
    for (size_t i = 0; i < x.size(); ++i) {
      const double next = x[i] + h * (in - x[i]) / p.Lags[i];
      in = x[i];
      x[i] = next;
    }
  }
  return y;
}

}  // namespace velmora::test
