// The plant as the controller design sees it: the full transfer function with
// its exact dead time, on which the closed loop is simulated and analysed, and
// the low-order descriptions that the tuning rules read.
//
// Reductions follow Skogestad's half rule: the largest neglected lag is split
// evenly between the smallest kept lag and the dead time, every smaller lag
// goes into the dead time whole. A plant without self-regulation keeps its
// integrator as the dominant lag.
#pragma once

#include <optional>
#include <vector>

#include "simulation/VelmoraTransfer.h"

namespace velmora {

// K e^(-L s) / (1 + T s), or KI e^(-L s) / s when Integrating (T unused).
struct TFirstOrder {
  bool Integrating = false;
  double K = 0;  // K, or KI without self-regulation
  double T = 0;
  double L = 0;
};

// K e^(-L s) / ((1 + T1 s)(1 + T2 s)), or KI e^(-L s) / (s (1 + T2 s)) when
// Integrating (T1 unused).
struct TSecondOrder {
  bool Integrating = false;
  double K = 0;
  double T1 = 0;
  double T2 = 0;
  double L = 0;
};

struct TPlant {
  TPlantTransfer Transfer;
  TFirstOrder FirstOrder;
  std::optional<TSecondOrder> SecondOrder;  // where the model has a second lag
};

// A proper rational function with finite coefficients, a nonzero highest
// denominator coefficient and a finite dead time >= 0.
bool IsValidTransfer(const TPlantTransfer& transfer);

// K e^(-L s) / prod (1 + T_i s): P-T1-Tt, P-T2-Tt, P-Tn-Tt, P-T3-Tt, P-T1-T2.
// Lags of 0 are dropped. Nothing for a value that is not finite, a negative lag
// or a negative dead time.
std::optional<TPlant> LagPlant(double K, std::vector<double> lags, double L);

// KI e^(-L s) / (s prod (1 + T_i s)), a plant without self-regulation (I-T1).
std::optional<TPlant> IntegratingPlant(double KI, std::vector<double> lags, double L);

// K e^(-L s) / (1 + 2 D/w0 s + s^2/w0^2), P-T2S. Nothing for D < 0 or w0 <= 0.
std::optional<TPlant> OscillatingPlant(double K, double D, double w0, double L);

// The tangent construction read directly: K = KS, T = Tg, L = Tu.
TFirstOrder TangentDescription(double KS, double Tu, double Tg);

}  // namespace velmora
