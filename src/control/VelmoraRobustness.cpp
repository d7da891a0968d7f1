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

// L(j infinity) without the dead time's rotation: nonzero only for a plant
// with as many zeros as poles.
double LoopAtInfinity(const TPlantTransfer& plant, const TController& c) {
  if (plant.Num.size() < plant.Den.size()) return 0;
  const double derivative = HasDerivative(c) ? 1 / kDerivativeFilter : 0;
  return c.Kp * (1 + derivative) * plant.Num.back() / plant.Den.back();
}

// sup |S| as w goes to infinity: 1 for a strictly proper loop; a dead time
// turns L(j infinity) all the way round.
double HighFrequencySensitivity(const TPlantTransfer& plant, const TController& c) {
  const double l = LoopAtInfinity(plant, c);
  return plant.DeadTime > 0 ? 1 / (1 - std::abs(l)) : 1 / std::abs(1 + l);
}

// A loop of low gain crosses |L| = 1 far below its corners, and its slowest
// closed-loop roots lie there: the lowest frequency to consider, wMin or a
// decade below that crossing. Only integrators make |L| rise as w falls.
double LowestCrossover(const TPlantTransfer& plant, const TController& c, double wMin,
                       bool integrating) {
  constexpr double kLowestDecades = 15;
  if (!integrating) return wMin;
  double w = wMin;
  for (int i = 0; i < kLowestDecades && std::abs(LoopAt(plant, c, {0, w})) < 1; ++i) w /= 10;
  return w < wMin ? w / 10 : wMin;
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
    if (Failed) return;  // a failed half leaves nothing to join to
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

// The loop on the imaginary axis at the sweep's frequencies: the margins are
// found and bisected on the same contour.
std::vector<TPoint> OnAxis(const std::vector<TPoint>& sweep,
                           const std::function<TComplex(double)>& loop) {
  std::vector<TPoint> pts;
  for (size_t i = 1; i < sweep.size(); ++i) pts.push_back({sweep[i].W, loop(sweep[i].W)});
  return pts;
}

void FindMargins(const std::vector<TPoint>& pts, const std::function<TComplex(double)>& loop,
                 TRobustness& r) {
  const auto sensitivity = [&](double w) { return 1 / std::abs(1.0 + loop(w)); };
  const auto gainLess1 = [&](double w) { return std::abs(loop(w)) - 1; };
  const auto imag = [&](double w) { return loop(w).imag(); };
  size_t peak = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    if (std::abs(1.0 + pts[i].L) < std::abs(1.0 + pts[peak].L)) peak = i;
  }
  const size_t hi = std::min(peak + 1, pts.size() - 1);
  r.Ms = std::max(r.Ms, MaximumOn(sensitivity, pts[peak > 0 ? peak - 1 : 0].W, pts[hi].W));
  double bestGain = 0;
  for (size_t i = 1; i < pts.size(); ++i) {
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
  const double wMin = LowestCrossover(plant, c, *std::min_element(corners.begin(), corners.end()),
                                      integrators > 0 || HasIntegral(c));
  const double wMax = *std::max_element(corners.begin(), corners.end());
  const double sigma = kSigmaRatio * wMin;
  const double gainAtInfinity = std::abs(LoopAtInfinity(plant, c));
  if (plant.DeadTime > 0 && gainAtInfinity >= 1) return r;  // infinitely many roots to the right

  int open = integrators + (HasIntegral(c) ? 1 : 0);
  for (const TComplex& p : poles) open += p.real() > -sigma ? 1 : 0;
  TSweep sweep(plant, c, sigma);
  RunSweep(sweep, wMax, sigma, plant, gainAtInfinity);
  const double closed = open - sweep.Turn / kPi;
  r.Stable = !sweep.Failed && std::abs(closed) < 0.25;
  if (!r.Stable) return r;
  const auto onAxis = [&](double w) { return LoopAt(plant, c, {0, w}); };
  r.Ms = HighFrequencySensitivity(plant, c);
  FindMargins(OnAxis(sweep.Points, onAxis), onAxis, r);
  return r;
}

namespace {

// Coefficient k of s^k times f^(k - k0), k0 the lowest power present: time
// scaled by f with the lowest coefficient kept.
void ScaleTime(std::vector<double>& p, double f) {
  const auto first = std::find_if(p.begin(), p.end(), [](double a) { return a != 0; });
  double scale = 1;
  for (auto it = first; it != p.end(); ++it, scale *= f) *it *= scale;
}

}  // namespace

TPlantTransfer ScaledPlant(TPlantTransfer plant, double fK, double fT, double fL) {
  for (double& b : plant.Num) b *= fK;
  ScaleTime(plant.Num, fT);
  ScaleTime(plant.Den, fT);
  plant.DeadTime *= fL;
  return plant;
}

std::optional<double> WorstCornerMs(const TPlantTransfer& plant, const TController& c,
                                    const TUncertainty& box) {
  double worst = 0;
  for (int corner = 0; corner < 8; ++corner) {
    const auto f = [&](int bit, double width) { return corner & bit ? 1 + width : 1 - width; };
    const TRobustness r = AnalyseLoop(ScaledPlant(plant, f(1, box.K), f(2, box.T), f(4, box.L)), c);
    if (!r.Stable) return std::nullopt;
    worst = std::max(worst, r.Ms);
  }
  return worst;
}

}  // namespace velmora
