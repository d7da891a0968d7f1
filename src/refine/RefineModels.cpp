#include "refine/RefineModels.h"

#include "components/OrbFixedMath.h"

#include <cmath>

namespace velmora {

namespace {

// Divided differences of exp over the point A taken p times and B taken q
// times, D[p][q] for p <= 2, q <= 3 (p + q >= 1). Close points use the series
// about B, e^B sum_j C(j+p-1, p-1) d^j / (j+p+q-1)! with d = A - B, which stays
// exact when A = B; distant ones the recurrence, which loses about eps / |d|^3
// at the third level.
struct TExpDiffs {
  TExpDiffs(double a, double b) {
    const double d = a - b;
    if (std::fabs(d) < 0.25) {
      const double eb = orb::fixed::Exp(b);
      for (int p = 0; p <= 2; ++p)
        for (int q = 0; q <= 3; ++q)
          if (p + q > 0) D[p][q] = eb * Series(p, q, d);
      return;
    }
    const double ea = orb::fixed::Exp(a), eb = orb::fixed::Exp(b);
    D[1][0] = D[2][0] = ea;  // e^A / (p-1)!
    D[0][1] = D[0][2] = eb;
    D[0][3] = eb / 2;
    for (int p = 1; p <= 2; ++p)
      for (int q = 1; q <= 3; ++q) D[p][q] = (D[p][q - 1] - D[p - 1][q]) / d;
  }

  static double Series(int p, int q, double d) {
    double term = 1;
    for (int k = 2; k < p + q; ++k) term /= k;
    if (p == 0) return term;
    double sum = term;
    for (int j = 0; j < 40 && std::fabs(term) > 1e-18 * std::fabs(sum); ++j) {
      term *= d * (j + p) / ((j + 1.0) * (j + p + q));
      sum += term;
    }
    return sum;
  }

  double D[3][4]{};
};

double PT1(const TStepModel& m, double tau, double* g) {
  const double k = m.Params[0], t1 = m.Params[1];
  const double e = orb::fixed::Exp(-tau / t1);
  if (g) {
    g[0] = 1 - e;
    g[1] = -k * e * tau / (t1 * t1);
    g[2] = -k * e / t1;
  }
  return k * (1 - e);
}

// y = K (1 - e^B - b tau D11) with a = 1/T1, b = 1/T2, A = -a tau, B = -b tau.
double PT2(const TStepModel& m, double tau, double* g) {
  const double k = m.Params[0], a = 1 / m.Params[1], b = 1 / m.Params[2];
  const TExpDiffs e(-a * tau, -b * tau);
  const double y = 1 - e.D[0][1] - b * tau * e.D[1][1];
  if (g) {
    g[0] = y;
    g[1] = -k * a * a * b * tau * tau * e.D[2][1];
    g[2] = -k * a * b * b * tau * tau * e.D[1][2];
    g[3] = -k * a * b * tau * e.D[1][1];
  }
  return k * y;
}

// y = K (1 - e^B (1 + b tau) - (b tau)^2 D12), T2 the double lag.
double PT3(const TStepModel& m, double tau, double* g) {
  const double k = m.Params[0], a = 1 / m.Params[1], b = 1 / m.Params[2];
  const TExpDiffs e(-a * tau, -b * tau);
  const double bt = b * tau;
  const double y = 1 - e.D[0][1] * (1 + bt) - bt * bt * e.D[1][2];
  if (g) {
    const double tau3 = tau * tau * tau;
    g[0] = y;
    g[1] = -k * a * a * b * b * tau3 * e.D[2][2];
    g[2] = -2 * k * a * b * b * b * tau3 * e.D[1][3];
    g[3] = -k * a * b * b * tau * tau * e.D[1][2];
  }
  return k * y;
}

// y = K (1 - e^-x sum_{j<n} x^j / j!), x = tau / T.
double PTn(const TStepModel& m, double tau, double* g) {
  const double k = m.Params[0], t = m.Params[1];
  const double x = tau / t, ex = orb::fixed::Exp(-x);
  double term = 1, sum = 1;
  for (int j = 1; j < m.Order; ++j) {
    term *= x / j;
    sum += term;
  }
  const double y = 1 - ex * sum;
  if (g) {
    const double density = ex * term / t;  // e^-x x^(n-1) / ((n-1)! T)
    g[0] = y;
    g[1] = -k * density * x;
    g[2] = -k * density;
  }
  return k * y;
}

// sin(x)/x and (sin x - x cos x) / x^3, by their series near 0.
double Sinc(double x) {
  if (std::fabs(x) < 1e-4) return 1 - x * x / 6;
  return orb::fixed::Sin(x) / x;
}
double SincSlope(double x) {
  const double x2 = x * x;
  if (std::fabs(x) < 1e-2) return 1.0 / 3 - x2 / 30 + x2 * x2 / 840;
  return (orb::fixed::Sin(x) - x * orb::fixed::Cos(x)) / (x2 * x);
}

// y = K (1 - e^(-s tau) (cos(wd tau) + s S)), s = D w0, W = wd^2 = w0^2 (1 - D^2),
// S = sin(wd tau) / wd. c and S are functions of W, smooth through W = 0.
double PT2S(const TStepModel& m, double tau, double* g) {
  const double k = m.Params[0], d = m.Params[1], w0 = m.Params[2];
  const double s = d * w0, w = w0 * w0 * (1 - d) * (1 + d), wd = std::sqrt(w);
  const double x = wd * tau;
  const double c = orb::fixed::Cos(x), big = tau * Sinc(x);
  const double decay = orb::fixed::Exp(-s * tau);
  const double rest = decay * (c + s * big);
  if (g) {
    const double dRestDs = -tau * rest + decay * big;
    const double dRestDw = decay * (-tau * big / 2 - s * tau * tau * tau * SincSlope(x) / 2);
    g[0] = 1 - rest;
    g[1] = -k * (dRestDs * w0 - dRestDw * 2 * w0 * w0 * d);
    g[2] = -k * (dRestDs * d + dRestDw * 2 * w0 * (1 - d) * (1 + d));
    g[3] = -k * w0 * w0 * decay * big;
  }
  return k * (1 - rest);
}

// y = KI T (x - 1 + e^-x), x = tau / T.
double IT1(const TStepModel& m, double tau, double* g) {
  const double ki = m.Params[0], t = m.Params[1];
  const double x = tau / t, em1 = orb::fixed::Expm1(-x);
  const double shape = t * (x + em1);
  if (g) {
    g[0] = shape;
    g[1] = -ki * (1 - orb::fixed::Exp(-x) * (1 + x));
    g[2] = ki * em1;
  }
  return ki * shape;
}

}  // namespace

double StepResponse(const TStepModel& model, double t, double* grad) {
  const double tau = t - model.DeadTime();
  if (!(tau > 0)) {
    if (grad) std::fill(grad, grad + model.ParamCount(), 0.0);
    return 0;
  }
  switch (model.Kind) {
    case TStructureKind::kPT1Tt:
      return PT1(model, tau, grad);
    case TStructureKind::kPT2Tt:
      return PT2(model, tau, grad);
    case TStructureKind::kPTnTt:
      return PTn(model, tau, grad);
    case TStructureKind::kPT3Tt:
      return PT3(model, tau, grad);
    case TStructureKind::kPT2STt:
      return PT2S(model, tau, grad);
    case TStructureKind::kIT1Tt:
      return IT1(model, tau, grad);
  }
  return 0;
}

TStepModel PerUnitInput(TStepModel model, double stepHeight) {
  if (stepHeight != 0 && std::isfinite(stepHeight)) model.Params[0] /= stepHeight;
  return model;
}

double LagSum(const TStepModel& m) {
  const auto& p = m.Params;
  switch (m.Kind) {
    case TStructureKind::kPT1Tt:
    case TStructureKind::kIT1Tt:
      return p[1];
    case TStructureKind::kPT2Tt:
      return p[1] + p[2];
    case TStructureKind::kPTnTt:
      return m.Order * p[1];
    case TStructureKind::kPT3Tt:
      return p[1] + 2 * p[2];
    case TStructureKind::kPT2STt:
      return 2 * p[1] / p[2];
  }
  return 0;
}

namespace {

std::vector<double> Multiply(const std::vector<double>& x, const std::vector<double>& y) {
  std::vector<double> z(x.size() + y.size() - 1, 0.0);
  for (size_t i = 0; i < x.size(); ++i)
    for (size_t j = 0; j < y.size(); ++j) z[i + j] += x[i] * y[j];
  return z;
}

std::vector<double> LagPower(double t, int32_t n) {
  std::vector<double> den{1};
  for (int32_t i = 0; i < n; ++i) den = Multiply(den, {1, t});
  return den;
}

}  // namespace

TPlantTransfer ToRational(const TStepModel& m) {
  const auto& p = m.Params;
  TPlantTransfer r{{p[0]}, {}, m.DeadTime()};
  switch (m.Kind) {
    case TStructureKind::kPT1Tt:
      r.Den = LagPower(p[1], 1);
      break;
    case TStructureKind::kPT2Tt:
      r.Den = Multiply(LagPower(p[1], 1), LagPower(p[2], 1));
      break;
    case TStructureKind::kPTnTt:
      r.Den = LagPower(p[1], m.Order);
      break;
    case TStructureKind::kPT3Tt:
      r.Den = Multiply(LagPower(p[1], 1), LagPower(p[2], 2));
      break;
    case TStructureKind::kPT2STt:
      r.Den = {1, 2 * p[1] / p[2], 1 / (p[2] * p[2])};
      break;
    case TStructureKind::kIT1Tt:
      r.Den = Multiply({0, 1}, LagPower(p[1], 1));
      break;
  }
  return r;
}

}  // namespace velmora
