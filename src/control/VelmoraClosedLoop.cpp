#include "control/VelmoraClosedLoop.h"

#include <algorithm>
#include <cmath>

#include <Eigen/Dense>
#include <unsupported/Eigen/MatrixFunctions>

namespace velmora {

namespace {

using Eigen::MatrixXd;
using Eigen::RowVectorXd;
using Eigen::VectorXd;

constexpr double kStepsPerTimeScale = 50;
constexpr double kLeastStepsPerTimeScale = 10;
constexpr double kFirstHorizon = 20;  // time scales, plus a few Tn
constexpr size_t kMaxSteps = size_t{1} << 20;
constexpr double kSlowModeDecays = 8;  // e-folds of the slowest mode within the horizon
constexpr double kBand = 0.02;
constexpr double kDivergence = 1e3;

// Inputs of the loop without its dead time: the delayed plant input w, the
// setpoint r and the load d.
enum { kW, kR, kD, kInputs };

// z' = A z + B [w r d], y = Cy z + Dy [w r d], u = Cu z + Du [w r d].
struct TContinuousLoop {
  MatrixXd A, B;
  RowVectorXd Cy, Dy, Cu, Du;
};

// Controllable canonical form of the plant, then the integrator of r - y and
// the filter state x_F = y / (1 + Tf s), so that Tv s/(1 + Tf s) y = Tv/Tf (y - x_F).
TContinuousLoop BuildLoop(const TPlantTransfer& plant, const TController& c) {
  std::vector<double> den = plant.Den, num = plant.Num;
  const int n = static_cast<int>(den.size()) - 1;
  num.resize(den.size(), 0.0);
  const double an = den.back();
  const double d = num[n] / an;
  const int integral = HasIntegral(c) ? n : -1;
  const int filter = HasDerivative(c) ? n + (integral >= 0 ? 1 : 0) : -1;
  const int nz = n + (integral >= 0) + (filter >= 0);
  TContinuousLoop m{MatrixXd::Zero(nz, nz), MatrixXd::Zero(nz, kInputs),
                    RowVectorXd::Zero(nz),  RowVectorXd::Zero(kInputs),
                    RowVectorXd::Zero(nz),  RowVectorXd::Zero(kInputs)};
  for (int i = 0; i + 1 < n; ++i) m.A(i, i + 1) = 1;
  for (int j = 0; j < n; ++j) {
    m.A(n - 1, j) = -den[j] / an;
    m.Cy(j) = num[j] / an - d * den[j] / an;
  }
  if (n > 0) m.B(n - 1, kW) = 1;
  m.Dy(kW) = d;
  const double tf = kDerivativeFilter * c.Tv;
  const double kd = filter >= 0 ? c.Tv / tf : 0;
  if (integral >= 0) {
    m.A.row(integral).head(n) = -m.Cy.head(n);
    m.B(integral, kW) = -d;
    m.B(integral, kR) = 1;
    m.Cu(integral) = c.Kp / c.Tn;
  }
  if (filter >= 0) {
    m.A.row(filter).head(n) = m.Cy.head(n) / tf;
    m.A(filter, filter) = -1 / tf;
    m.B(filter, kW) = d / tf;
    m.Cu(filter) = c.Kp * kd;
  }
  m.Cu.head(n) = -c.Kp * (1 + kd) * m.Cy.head(n);
  m.Du << -c.Kp * (1 + kd) * d, c.Kp, 1;
  return m;
}

// The plant and controller with time counted in steps, so that the state
// matrix stays well scaled for the matrix exponential whatever the time unit:
// s becomes s' / step, a coefficient of s^k is divided by step^k.
std::pair<TPlantTransfer, TController> InSteps(TPlantTransfer plant, TController c, double step) {
  for (auto* p : {&plant.Num, &plant.Den}) {
    double scale = 1;
    for (double& a : *p) {
      a /= scale;
      scale *= step;
    }
  }
  plant.DeadTime /= step;
  c.Tn /= step;
  c.Tv /= step;
  return {plant, c};
}

// The sampled loop: z+ = Phi z + G [w r d] + Gs (w at the end - w at the
// start), with w linear over the step; Delay steps of dead time, or 0 when
// the loop is closed without one (G, Gs, Dy and Du then have no w part).
// The plant input is u = Cu z + Du [w r d].
struct TSampledLoop {
  MatrixXd Phi, G;
  VectorXd Gs;
  RowVectorXd Cy, Dy, Cu, Du;
  int Delay = 0;
};

TSampledLoop Sample(TContinuousLoop m, double step, int delay) {
  const Eigen::Index nz = m.A.rows();
  if (delay == 0) {
    // w = u: u = Cu z + Du_w u + Du_rd [r d].
    const double loop = 1 - m.Du(kW);
    const RowVectorXd cw = m.Cu / loop, dw = m.Du / loop;
    m.A += m.B.col(kW) * cw;
    m.B += m.B.col(kW) * dw;
    m.Cy += m.Dy(kW) * cw;
    m.Dy += m.Dy(kW) * dw;
    m.B.col(kW).setZero();
    m.Dy(kW) = 0;
    m.Cu = cw;
    m.Du = dw;
    m.Du(kW) = 0;
  }
  MatrixXd aug = MatrixXd::Zero(nz + kInputs + 1, nz + kInputs + 1);
  aug.topLeftCorner(nz, nz) = m.A * step;
  aug.block(0, nz, nz, kInputs) = m.B * step;
  aug(nz + kW, nz + kInputs) = 1;
  const MatrixXd e = aug.exp();
  return {e.topLeftCorner(nz, nz),
          e.block(0, nz, nz, kInputs),
          e.block(0, nz + kInputs, nz, 1),
          m.Cy,
          m.Dy,
          m.Cu,
          m.Du,
          delay};
}

// One response of the sampled loop to constant r and d from t = 0 on, rest
// before. The dead time keeps the plant input's values just after (Up) and just
// before (Um) each sample, so that a jump reaches the plant exactly Delay
// steps later.
class TStepper {
 public:
  TStepper(const TSampledLoop& m, double r, double d)
      : M_(m),
        Z_(VectorXd::Zero(m.Phi.rows())),
        Next_(m.Phi.rows()),
        Up_(m.Delay + 1),
        Um_(m.Delay + 1) {
    Inputs_ << 0, r, d;
    Drive_ = m.G * Inputs_;
  }

  // The output at the current sample; then one step on. Actuator() is then the
  // controller's output at that sample, without the load.
  double Next() {
    const int k = K_++;
    const double w = Past(Up_, k - M_.Delay);
    const double y = M_.Cy.dot(Z_) + M_.Dy(kW) * w + M_.Dy.dot(Inputs_);
    const double u = M_.Cu.dot(Z_) + M_.Du.dot(Inputs_);
    Actuator_ = u + M_.Du(kW) * w - Inputs_(kD);
    Next_.noalias() = M_.Phi * Z_;
    Next_ += Drive_;
    if (M_.Delay > 0) {
      const size_t slot = static_cast<size_t>(k) % Up_.size();
      Up_[slot] = u + M_.Du(kW) * w;
      Um_[slot] = k == 0 ? 0 : u + M_.Du(kW) * Past(Um_, k - M_.Delay);
      Next_ += M_.G.col(kW) * w + M_.Gs * (Past(Um_, k + 1 - M_.Delay) - w);
    }
    Z_.swap(Next_);
    return y;
  }

  double Actuator() const { return Actuator_; }

 private:
  double Past(const std::vector<double>& ring, int j) const {
    return j < 0 ? 0 : ring[static_cast<size_t>(j) % ring.size()];
  }

  const TSampledLoop& M_;
  VectorXd Z_, Next_, Drive_;
  Eigen::Vector3d Inputs_;
  std::vector<double> Up_, Um_;
  int K_ = 0;
  double Actuator_ = 0;
};

// A response grown until it has settled or may grow no further.
class TRun {
 public:
  TRun(const TSampledLoop& m, double r, double d, double limit)
      : Stepper_(m, r, d), Limit_(limit) {}

  // Appends samples up to n in all; false once the response has diverged.
  bool Extend(size_t n) {
    while (Y.size() < n && !Diverged_) {
      const double y = Stepper_.Next();
      Diverged_ = !(std::abs(y) <= Limit_);
      if (Diverged_) break;
      Y.push_back(y);
      U.push_back(Stepper_.Actuator());
    }
    return !Diverged_;
  }

  std::vector<double> Y, U;

 private:
  TStepper Stepper_;
  double Limit_;
  bool Diverged_ = false;
};

// The first sample from which y stays within band of its final value.
size_t EntryIntoBand(const std::vector<double>& y, double final, double band) {
  for (size_t i = y.size(); i > 0; --i)
    if (std::abs(y[i - 1] - final) > band) return i;
  return 0;
}

double PeakDeviation(const std::vector<double>& y, double final) {
  double peak = 0;
  for (double v : y) peak = std::max(peak, std::abs(v - final));
  return peak;
}

// How long the response needs to settle, as an index, or none: doubles the run
// until the response has stayed in its band for the second half.
std::optional<size_t> Settle(TRun& run, size_t first, double final, bool bandOfPeak) {
  for (size_t n = first;; n *= 2) {
    if (!run.Extend(n)) return std::nullopt;
    const double band = kBand * (bandOfPeak ? PeakDeviation(run.Y, final) : std::abs(final));
    const size_t entry = EntryIntoBand(run.Y, final, band);
    if (2 * entry <= n) return entry;
    if (2 * n > kMaxSteps) return std::nullopt;
  }
}

double Iae(const std::vector<double>& y, size_t n, double final, double step) {
  double sum = 0;
  for (size_t i = 1; i < n; ++i) sum += (std::abs(y[i - 1] - final) + std::abs(y[i] - final)) / 2;
  return sum * step;
}

// The time the setpoint response enters its band for good, between samples.
double SettlingTime(const std::vector<double>& y, size_t entry, double final, double step) {
  if (entry == 0) return 0;
  const double band = kBand * std::abs(final);
  const double before = std::abs(y[entry - 1] - final), after = std::abs(y[entry] - final);
  return (entry - 1 + (before - band) / (before - after)) * step;
}

// 1 / crossover frequency, else the plant's lag sum, dead time and Tn.
double TimeScale(const TPlantTransfer& plant, const TController& c, const TRobustness& r) {
  if (r.GainCrossover) return 1 / *r.GainCrossover;
  double scale = plant.DeadTime + (HasIntegral(c) ? c.Tn : 0);
  const auto& den = plant.Den;
  for (size_t j = 0; j + 1 < den.size(); ++j) {
    if (den[j] != 0) {
      scale += std::abs(den[j + 1] / den[j]);
      break;
    }
  }
  return scale > 0 ? scale : 1;
}

// (1 + L(s)) times the denominators of plant and controller at a real s: the
// characteristic function of the loop, without the poles of L, so that its
// sign changes only at closed-loop roots.
double Characteristic(const TPlantTransfer& plant, const TController& c, double s) {
  double den = 0;
  for (auto it = plant.Den.rbegin(); it != plant.Den.rend(); ++it) den = den * s + *it;
  if (HasIntegral(c)) den *= c.Tn * s;
  if (HasDerivative(c)) den *= 1 + kDerivativeFilter * c.Tv * s;
  return (1.0 + LoopAt(plant, c, {s, 0})).real() * den;
}

// The decay rate of the slowest real closed-loop root, the one nearest the
// origin, searched down to a millionth of 1/scale; nothing when there is none
// that slow. A slow integral tail lives there.
std::optional<double> SlowestRealMode(const TPlantTransfer& plant, const TController& c,
                                      double scale) {
  constexpr double kPerDecade = 20;
  const double ratio = std::pow(10.0, 1 / kPerDecade);
  double a = 1e-6 / scale, fa = Characteristic(plant, c, -a);
  for (double b = a * ratio; b <= 1 / scale; a = b, b *= ratio) {
    const double fb = Characteristic(plant, c, -b);
    if (!(fa * fb <= 0)) {
      fa = fb;
      continue;
    }
    for (int i = 0; i < 60; ++i) {
      const double m = (a + b) / 2;
      const double fm = Characteristic(plant, c, -m);
      ((fm < 0) == (fa < 0) ? a : b) = m;
    }
    return (a + b) / 2;
  }
  return std::nullopt;
}

// The peak of |u| and the sum of its changes over the first n samples of the
// setpoint response (up to the load step), the first change from rest.
void ActuatorEffort(const std::vector<double>& u, size_t n, TLoopResponse& r) {
  double peak = 0, variation = 0, before = 0;
  for (size_t i = 0; i < n; before = u[i++]) {
    peak = std::max(peak, std::abs(u[i]));
    variation += std::abs(u[i] - before);
  }
  r.InputPeak = peak;
  r.InputVariation = variation;
}

}  // namespace

TLoopResponse SimulateLoop(const TPlantTransfer& plant, const TController& c,
                           const TRobustness& robustness) {
  const double scale = TimeScale(plant, c, robustness);
  double horizon = kFirstHorizon * scale + (HasIntegral(c) ? 4 * c.Tn : 0);
  if (robustness.Stable)
    if (const auto slow = SlowestRealMode(plant, c, scale))
      horizon = std::max(horizon, kSlowModeDecays / *slow);
  // A long horizon coarsens the step, down to a few steps per time scale, so
  // that it fits twice into the longest run.
  double step = std::max(
      scale / kStepsPerTimeScale,
      std::min(horizon / static_cast<double>(kMaxSteps) * 4, scale / kLeastStepsPerTimeScale));
  if (HasDerivative(c)) step = std::min(step, std::max(kDerivativeFilter * c.Tv, step / 10));
  const double L = plant.DeadTime;
  const int delay = L > 0 ? static_cast<int>(std::min(std::ceil(L / step), 1e5)) : 0;
  if (delay > 0) step = L / delay;
  const auto [scaledPlant, scaledController] = InSteps(plant, c, step);
  const TSampledLoop loop = Sample(BuildLoop(scaledPlant, scaledController), 1, delay);
  const TFinalValues final = LoopFinalValues(plant, c);
  const double limit =
      kDivergence * std::max({1.0, std::abs(final.Setpoint), std::abs(final.Load)});
  const size_t first = std::clamp<size_t>(static_cast<size_t>(horizon / step), 16, kMaxSteps);

  TRun setpoint(loop, 1, 0, limit), load(loop, 0, 1, limit);
  std::optional<size_t> settled, loadSettled;
  if (robustness.Stable) {
    settled = Settle(setpoint, first, final.Setpoint, false);
    loadSettled = Settle(load, first, final.Load, true);
  } else {
    setpoint.Extend(first);
    load.Extend(first);
  }
  const size_t setpointLength = setpoint.Y.size();
  const size_t start = settled ? *settled : setpointLength / 2;
  setpoint.Extend(start + load.Y.size());

  TLoopResponse r;
  r.Step = step;
  r.LoadStart = start * step;
  const size_t n = std::min(setpoint.Y.size(), start + load.Y.size());
  for (size_t i = 0; i < n; ++i) {
    r.Time.push_back(i * step);
    r.Output.push_back(setpoint.Y[i] + (i >= start ? load.Y[i - start] : 0));
    r.Input.push_back(setpoint.U[i] + (i >= start ? load.U[i - start] : 0));
  }
  if (robustness.Stable) ActuatorEffort(setpoint.U, std::max<size_t>(start, 1), r);
  if (!settled || !loadSettled) return r;
  const double peak = *std::max_element(setpoint.Y.begin(), setpoint.Y.begin() + setpointLength);
  if (final.Setpoint > 0)
    r.Overshoot = std::max(0.0, (peak - final.Setpoint) / final.Setpoint * 100);
  r.SettlingTime = SettlingTime(setpoint.Y, *settled, final.Setpoint, step);
  r.IaeSetpoint = Iae(setpoint.Y, setpointLength, final.Setpoint, step);
  r.IaeLoad = Iae(load.Y, load.Y.size(), final.Load, step);
  return r;
}

}  // namespace velmora
