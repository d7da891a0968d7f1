// The model curves of the closed-formula methods.
//
// Each model sample is an extended-precision expression rounded to single
// precision. EvaluateModelCurve gives exactly those singles without an
// extended exponential per sample: it evaluates the expression in double
// precision together with a rigorous bound on the distance of that result
// from the extended one, and recomputes in extended precision only the samples
// whose bound straddles a single-precision rounding boundary.
#pragma once

#include <cstdint>
#include <variant>

namespace velmora {

// K (1 - e^(-(t - Tt)/T1)) from the dead time Tt on, 0 before it.
struct TPT1TtModel {
  long double Gain = 0, DeadTime = 0, T1 = 0;
};

// K (1 - T1/(T1 - T2) e^(-t/T1) + T2/(T1 - T2) e^(-t/T2)).
struct TPT1T2Model {
  long double Gain = 0, T1 = 0, T2 = 0;
};

// K (1 - e^(-t/T) sum over j < n of (t/T)^j / j!).
struct TPTnModel {
  long double Gain = 0, T = 0;
  int32_t Order = 0;
};

// K (1 - e^(-D w0 t) / sqrt(1 - D^2) cos(w0 sqrt(1 - D^2) t - atan(D / sqrt(1 - D^2)))).
struct TPT2SModel {
  long double Gain = 0, D = 0, W0 = 0;
};

using TClosedModel = std::variant<TPT1TtModel, TPT1T2Model, TPTnModel, TPT2SModel>;

// The model's response at t in extended precision; not finite where the
// formula has no value (a time constant of 0, T1 = T2).
long double ModelResponse(const TClosedModel& model, long double t);

// values[i] = the single nearest to ModelResponse(model, times[i]) for i < n,
// bit for bit. Returns how many samples needed the extended evaluation.
int32_t EvaluateModelCurve(const TClosedModel& model, const float* times, float* values, int32_t n);

}  // namespace velmora
