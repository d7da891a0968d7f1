#include "control/VelmoraLoop.h"

#include <cmath>

#include "components/OrbFixedMath.h"

namespace velmora {

namespace {

TComplex Horner(const std::vector<double>& p, TComplex s) {
  TComplex v = 0;
  for (auto it = p.rbegin(); it != p.rend(); ++it) v = v * s + *it;
  return v;
}

// p(1/z) z^(size-1), that is p with its coefficients reversed, at z.
TComplex ReversedHorner(const std::vector<double>& p, TComplex z) {
  TComplex v = 0;
  for (double a : p) v = v * z + a;
  return v;
}

// The lowest power of s in p with a nonzero coefficient, and that coefficient.
std::pair<int, double> LowestTerm(const std::vector<double>& p) {
  for (size_t k = 0; k < p.size(); ++k)
    if (p[k] != 0) return {static_cast<int>(k), p[k]};
  return {0, 0};
}

// z^n by multiplications, the same bits on every processor.
TComplex Power(TComplex z, int n) {
  TComplex v = 1;
  for (int k = 0; k < std::abs(n); ++k) v *= z;
  return n < 0 ? 1.0 / v : v;
}

}  // namespace

bool HasIntegral(const TController& c) {
  return c.Type != TControllerType::kP;
}

bool HasDerivative(const TController& c) {
  return c.Type == TControllerType::kPID && c.Tv > 0;
}

TComplex RationalAt(const std::vector<double>& num, const std::vector<double>& den, TComplex s) {
  if (std::abs(s) <= 1) return Horner(num, s) / Horner(den, s);
  const TComplex z = 1.0 / s;
  const int excess = static_cast<int>(den.size()) - static_cast<int>(num.size());
  return ReversedHorner(num, z) / ReversedHorner(den, z) * Power(z, excess);
}

TComplex PlantAt(const TPlantTransfer& plant, TComplex s) {
  return RationalAt(plant.Num, plant.Den, s) * orb::fixed::ComplexExp(-plant.DeadTime * s);
}

TComplex ControllerAt(const TController& c, TComplex s) {
  TComplex v = 1;
  if (HasIntegral(c)) v += 1.0 / (c.Tn * s);
  if (HasDerivative(c)) v += c.Tv * s / (1.0 + kDerivativeFilter * c.Tv * s);
  return c.Kp * v;
}

TComplex LoopAt(const TPlantTransfer& plant, const TController& c, TComplex s) {
  return ControllerAt(c, s) * PlantAt(plant, s);
}

// From the lowest terms of G and of the loop C G as s goes to 0: the setpoint
// response ends at lim CG/(1 + CG), the load response at lim G/(1 + CG).
TFinalValues LoopFinalValues(const TPlantTransfer& plant, const TController& c) {
  const auto [kn, cn] = LowestTerm(plant.Num);
  const auto [kd, cd] = LowestTerm(plant.Den);
  const int kG = kn - kd;
  const double cG = cn / cd;
  const bool integral = HasIntegral(c);
  const int kL = kG - (integral ? 1 : 0);
  const double cL = c.Kp * cG / (integral ? c.Tn : 1);
  TFinalValues f;
  if (kL < 0) return {1, integral ? 0 : 1 / c.Kp};
  if (kL == 0) f.Setpoint = cL / (1 + cL);
  if (kG == 0) f.Load = cG / (1 + cL);
  return f;
}

}  // namespace velmora
