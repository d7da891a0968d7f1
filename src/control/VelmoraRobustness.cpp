#include "control/VelmoraRobustness.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include <Eigen/Dense>
#include <unsupported/Eigen/Polynomials>

#include "components/OrbFixedMath.h"

namespace velmora {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kPointsPerDecade = 50;
constexpr double kMaxArgStep = kPi / 8;  // largest turn of 1 + L between two points
constexpr int kMaxDepth = 40;            // halvings of one interval
constexpr size_t kMaxPoints = 200000;
constexpr double kSigmaRatio = 1e-6;  // sigma per smallest corner frequency
constexpr double kHighEnd = 100;      // the sweep passes the largest corner this far

// The roots of p other than those at the origin, and how many those are.
std::pair<std::vector<TComplex>, int> Roots(std::vector<double> p) {
  while (!p.empty() && p.back() == 0) p.pop_back();
  int atOrigin = 0;
  while (!p.empty() && p.front() == 0) {
    p.erase(p.begin());
    ++atOrigin;
  }
  if (p.size() < 2) return {{}, atOrigin};
  Eigen::PolynomialSolver<double, Eigen::Dynamic> solver(
      Eigen::Map<const Eigen::VectorXd>(p.data(), static_cast<Eigen::Index>(p.size())));
  const auto& r = solver.roots();
  return {std::vector<TComplex>(r.begin(), r.end()), atOrigin};
}

// Frequencies where the loop's frequency response turns: pole and zero
// magnitudes, 1/L and the controller's 1/Tn, 1/Tv and 1/Tf.
std::vector<double> Corners(const TPlantTransfer& plant, const TController& c,
                            const std::vector<TComplex>& poles) {
  std::vector<double> w;
  w.reserve(poles.size() + plant.Num.size() + 4);
  for (const TComplex& p : poles) w.push_back(std::abs(p));
  for (const TComplex& z : Roots(plant.Num).first) w.push_back(std::abs(z));
  if (plant.DeadTime > 0) w.push_back(1 / plant.DeadTime);
  if (HasIntegral(c)) w.push_back(1 / c.Tn);
  if (HasDerivative(c)) {
    w.push_back(1 / c.Tv);
    w.push_back(1 / (kDerivativeFilter * c.Tv));
  }
  std::erase_if(w, [](double x) { return !(x > 0) || !std::isfinite(x); });
  if (w.empty()) w.push_back(1);
  return w;
}

// |L(j infinity)|: nonzero only for a plant as many zeros as poles.
double HighFrequencyGain(const TPlantTransfer& plant, const TController& c) {
  if (plant.Num.size() < plant.Den.size()) return 0;
  const double derivative = HasDerivative(c) ? 1 / kDerivativeFilter : 0;
  return std::abs(c.Kp * (1 + derivative) * plant.Num.back() / plant.Den.back());
}

struct TPoint {
  double W;
  TComplex L;
};

// The loop's response on s = -sigma + j w from w = 0 upwards, refined wherever
// 1 + L turns too fast to follow, with the total turn of 1 + L.
class TSweep {
 public:
  TSweep(const TPlantTransfer& plant, const TController& c, double sigma)
      : Plant_(plant), Controller_(c), Sigma_(sigma) {
    Points.push_back({0, At(0)});
  }

  TComplex At(double w) const { return LoopAt(Plant_, Controller_, {-Sigma_, w}); }

  void Append(double w) { Append({w, At(w)}, 0); }

  std::vector<TPoint> Points;
  double Turn = 0;
  bool Failed = false;

 private:
  void Append(TPoint b, int depth) {
    const TPoint a = Points.back();
    const double d = orb::fixed::Arg((1.0 + b.L) / (1.0 + a.L));
    if (!std::isfinite(d) || Points.size() >= kMaxPoints) {
      Failed = true;
      return;
    }
    if (std::abs(d) > kMaxArgStep) {
      if (depth >= kMaxDepth) {
        Failed = true;  // 1 + L passes through 0: a closed-loop root on the contour
        return;
      }
      const double mid = a.W > 0 ? std::sqrt(a.W * b.W) : b.W / 2;
      Append({mid, At(mid)}, depth + 1);
      Append(b, depth + 1);
      return;
    }
    Turn += d;
    Points.push_back(b);
  }

  const TPlantTransfer& Plant_;
  const TController& Controller_;
  double Sigma_;
};

// Runs the sweep up to where the loop gain has fallen off for good: past the
// largest corner and, with a dead time, below a level from which the delay's
// rotation can no longer wind 1 + L around 0.
void RunSweep(TSweep& sweep, double wMax, double sigma, const TPlantTransfer& plant,
              double gainAtInfinity) {
  const double ratio = orb::fixed::Pow(10.0, 1 / kPointsPerDecade);
  const double delay = plant.DeadTime;
  const double stopGain = std::max(0.5, (1 + gainAtInfinity) / 2);
  double w = sigma / 10;
  for (;;) {
    sweep.Append(w);
    if (sweep.Failed) return;
    const double gain = std::abs(sweep.Points.back().L);
    if (w > kHighEnd * wMax && (delay == 0 || gain < stopGain)) return;
    if (w > 1e8 * wMax) {
      sweep.Failed = true;
      return;
    }
    double next = w * ratio;
    if (delay > 0 && gain > 0.5 * stopGain) next = std::min(next, w + 0.2 / delay);
    w = next;
  }
}

// A root of f between a and b where f changes sign, by bisection.
std::optional<double> Bisect(const std::function<double(double)>& f, double a, double b) {
  double fa = f(a);
  if (!(fa * f(b) < 0)) return std::nullopt;
  for (int i = 0; i < 100 && b - a > 1e-15 * b; ++i) {
    const double m = (a + b) / 2;
    const double fm = f(m);
    if ((fm < 0) == (fa < 0)) {
      a = m;
      fa = fm;
    } else {
      b = m;
    }
  }
  return (a + b) / 2;
}

// The largest value of f on [a, b] by golden-section search.
double MaximumOn(const std::function<double(double)>& f, double a, double b) {
  const double g = (std::sqrt(5.0) - 1) / 2;
  double x1 = b - g * (b - a), x2 = a + g * (b - a);
  double f1 = f(x1), f2 = f(x2);
  for (int i = 0; i < 80 && b - a > 1e-12 * b; ++i) {
    if (f1 < f2) {
      a = x1;
      x1 = x2;
      f1 = f2;
      x2 = a + g * (b - a);
      f2 = f(x2);
    } else {
      b = x2;
      x2 = x1;
      f2 = f1;
      x1 = b - g * (b - a);
      f1 = f(x1);
    }
  }
  return std::max({f1, f2, f(a), f(b)});
}

void FindMargins(const std::vector<TPoint>& pts, const std::function<TComplex(double)>& loop,
                 TRobustness& r) {
  const auto sensitivity = [&](double w) { return 1 / std::abs(1.0 + loop(w)); };
  const auto gainLess1 = [&](double w) { return std::abs(loop(w)) - 1; };
  const auto imag = [&](double w) { return loop(w).imag(); };
  size_t peak = 1;
  for (size_t i = 1; i < pts.size(); ++i) {
    if (std::abs(1.0 + pts[i].L) < std::abs(1.0 + pts[peak].L)) peak = i;
  }
  const size_t hi = std::min(peak + 1, pts.size() - 1);
  r.Ms = MaximumOn(sensitivity, pts[std::max<size_t>(peak - 1, 1)].W, pts[hi].W);
  double bestGain = 0;
  for (size_t i = 2; i < pts.size(); ++i) {
    const double a = pts[i - 1].W, b = pts[i].W;
    if ((std::abs(pts[i - 1].L) - 1) * (std::abs(pts[i].L) - 1) < 0) {
      if (const auto w = Bisect(gainLess1, a, b)) {
        double pm = orb::fixed::Arg(loop(*w)) + kPi;
        if (pm > kPi) pm -= 2 * kPi;
        pm *= 180 / kPi;
        if (!r.PhaseMargin || pm < *r.PhaseMargin) {
          r.PhaseMargin = pm;
          r.GainCrossover = *w;
        }
      }
    }
    if (pts[i - 1].L.imag() * pts[i].L.imag() < 0) {
      const auto w = Bisect(imag, a, b);
      if (!w) continue;
      const TComplex l = loop(*w);
      if (l.real() < 0 && -l.real() < 1 && -l.real() > bestGain) {
        bestGain = -l.real();
        r.GainMargin = 1 / bestGain;
        r.PhaseCrossover = *w;
      }
    }
  }
}

}  // namespace

TRobustness AnalyseLoop(const TPlantTransfer& plant, const TController& c) {
  TRobustness r;
  const auto [poles, integrators] = Roots(plant.Den);
  const std::vector<double> corners = Corners(plant, c, poles);
  const double wMin = *std::min_element(corners.begin(), corners.end());
  const double wMax = *std::max_element(corners.begin(), corners.end());
  const double sigma = kSigmaRatio * wMin;
  const double gainAtInfinity = HighFrequencyGain(plant, c);
  if (plant.DeadTime > 0 && gainAtInfinity >= 1) return r;  // infinitely many roots to the right

  int open = integrators + (HasIntegral(c) ? 1 : 0);
  for (const TComplex& p : poles) open += p.real() > -sigma ? 1 : 0;
  TSweep sweep(plant, c, sigma);
  RunSweep(sweep, wMax, sigma, plant, gainAtInfinity);
  const double closed = open - sweep.Turn / kPi;
  r.Stable = !sweep.Failed && std::abs(closed) < 0.25;
  if (!r.Stable) return r;
  FindMargins(
      sweep.Points,
      [&](double w) {
        return LoopAt(plant, c, {0, w});
      },
      r);
  return r;
}

}  // namespace velmora
