#include "refine/RefineArx.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>

#include <Eigen/Dense>
#include <unsupported/Eigen/Polynomials>

#include "components/OrbFixedMath.h"

namespace velmora {

namespace {

using Eigen::MatrixXd;
using Eigen::VectorXd;

// The fit runs on at most this many samples: longer recordings are averaged
// over blocks, which keeps the poles off 1 and the scan short.
constexpr size_t kArxSamples = 1000;

struct TSequence {
  std::vector<double> U, Y;
  double H = 0;  // the step between two entries
};

// Input averaged over each block (it is held over the block), output at the
// block's first sample.
TSequence Decimate(std::span<const float> time, std::span<const float> input,
                   std::span<const float> output) {
  const size_t n = time.size();
  const size_t block = std::max<size_t>(1, (n + kArxSamples - 1) / kArxSamples);
  const double h = (static_cast<double>(time.back()) - time.front()) / static_cast<double>(n - 1);
  TSequence s;
  s.H = h * static_cast<double>(block);
  for (size_t start = 0; start + block <= n; start += block) {
    double sum = 0;
    for (size_t i = start; i < start + block; ++i) sum += input[i];
    s.U.push_back(sum / static_cast<double>(block));
    s.Y.push_back(output[start]);
  }
  return s;
}

struct TArx {
  int Order = 0, Delay = 0;
  VectorXd A, B;  // a1 .. an, b1 .. b(n+1)
  double Sse = std::numeric_limits<double>::infinity();
};

// Least squares over every row, the plant at rest before the first sample,
// through the normal equations (at most seven unknowns).
TArx FitArx(const TSequence& s, int order, int delay) {
  const int q = 2 * order + 1;
  MatrixXd m = MatrixXd::Zero(q, q);
  VectorXd v = VectorXd::Zero(q), row(q);
  double yy = 0;
  const auto at = [](const std::vector<double>& v, std::ptrdiff_t k) { return k < 0 ? 0.0 : v[k]; };
  for (std::ptrdiff_t k = 1; k < static_cast<std::ptrdiff_t>(s.Y.size()); ++k) {
    for (int i = 0; i < order; ++i) row[i] = -at(s.Y, k - 1 - i);
    for (int j = 0; j <= order; ++j) row[order + j] = at(s.U, k - delay - 1 - j);
    m.selfadjointView<Eigen::Lower>().rankUpdate(row);
    v += row * s.Y[k];
    yy += s.Y[k] * s.Y[k];
  }
  TArx fit;
  const Eigen::LDLT<MatrixXd> ldlt(m.selfadjointView<Eigen::Lower>());
  if (ldlt.info() != Eigen::Success || !(ldlt.rcond() > 1e-14)) return fit;
  const VectorXd theta = ldlt.solve(v);
  if (!theta.allFinite()) return fit;
  fit.Order = order;
  fit.Delay = delay;
  fit.A = theta.head(order);
  fit.B = theta.tail(order + 1);
  fit.Sse = yy - v.dot(theta);
  return fit;
}

// The best delay of the scan for one order, up to half the recording.
TArx ScanDelay(const TSequence& s, int order) {
  const int maxDelay = static_cast<int>(s.Y.size() / 2);
  TArx best;
  for (int d = 0; d <= maxDelay; ++d) {
    TArx fit = FitArx(s, order, d);
    if (fit.Sse < best.Sse) best = fit;
  }
  return best;
}

// Poles of z^n + a1 z^(n-1) + ... + an.
std::vector<std::complex<double>> Poles(const VectorXd& a) {
  const auto n = a.size();
  VectorXd coefficients(n + 1);  // from z^0 upwards
  for (Eigen::Index i = 0; i < n; ++i) coefficients[i] = a[n - 1 - i];
  coefficients[n] = 1;
  Eigen::PolynomialSolver<double, Eigen::Dynamic> solver(coefficients);
  std::vector<std::complex<double>> poles(solver.roots().begin(), solver.roots().end());
  std::sort(poles.begin(), poles.end(),
            [](auto x, auto y) { return std::abs(x) > std::abs(y); });  // slowest first
  return poles;
}

// The time constant of a pole, or `fallback` for one that is not a stable lag.
double Lag(std::complex<double> z, double h, double fallback) {
  const double r = std::abs(z);
  if (!(r > 1e-9 && r < 1)) return fallback;
  return -h / orb::fixed::Log(r);
}

double Gain(const TArx& fit) {
  return fit.B.sum() / (1 + fit.A.sum());
}

// The dead time of a first-order fit, with the share of the sample interval
// that the two numerator terms give (the exact discretisation of P-T1-Tt).
double FirstOrderDeadTime(const TArx& fit, double h) {
  const double z = -fit.A[0], b = fit.B.sum();
  double split = 0;
  if (z > 0 && z < 1 && b != 0) {
    const double rest = 1 - (1 - z) * fit.B[0] / b;  // z^(1 - f)
    if (rest > 0) split = std::clamp(1 - orb::fixed::Log(rest) / orb::fixed::Log(z), 0.0, 1.0);
  }
  return (fit.Delay + split) * h;
}

TStepModel FromOrder2(TStructureKind kind, const TArx& fit, double h, double fallback) {
  const auto poles = Poles(fit.A);
  const double deadTime = fit.Delay * h;
  const std::complex<double> s = orb::fixed::ComplexLog(poles[0]) / h;  // continuous pole
  if (kind == TStructureKind::kPT2STt) {
    double w0 = std::abs(s), d = w0 > 0 ? -s.real() / w0 : 0.5;
    if (poles[0].imag() == 0) {  // two real lags: the pair with their product and sum
      const double t1 = Lag(poles[0], h, fallback), t2 = Lag(poles[1], h, fallback);
      w0 = 1 / std::sqrt(t1 * t2);
      d = (t1 + t2) * w0 / 2;
    }
    if (!(w0 > 0) || !std::isfinite(w0)) w0 = 1 / fallback;
    return {kind, 1, {Gain(fit), std::clamp(d, 0.05, 0.95), w0, deadTime}};
  }
  double t1 = Lag(poles[0], h, fallback), t2 = Lag(poles[1], h, fallback);
  if (poles[0].imag() != 0) t1 = t2 = 1 / std::abs(s);  // the critically damped pair
  return {kind, 1, {Gain(fit), t1, t2, deadTime}};
}

// P-T3-Tt: the slowest pole is the single lag, the others the double one.
TStepModel FromOrder3(const TArx& fit, double h, double fallback) {
  const auto poles = Poles(fit.A);
  const double t1 = Lag(poles[0], h, fallback);
  const double t2 = std::sqrt(Lag(poles[1], h, fallback) * Lag(poles[2], h, fallback));
  return {TStructureKind::kPT3Tt, 1, {Gain(fit), t1, t2, fit.Delay * h}};
}

// I-T1-Tt: a first-order fit of the output's increments, whose gain is KI h.
std::optional<TStepModel> IntegratingStart(TSequence s, double fallback) {
  for (size_t k = s.Y.size(); k-- > 1;) s.Y[k] -= s.Y[k - 1];
  s.Y[0] = 0;
  const TArx fit = ScanDelay(s, 1);
  if (!std::isfinite(fit.Sse)) return std::nullopt;
  return TStepModel{TStructureKind::kIT1Tt,
                    1,
                    {Gain(fit) / s.H, Lag(-fit.A[0], s.H, fallback), FirstOrderDeadTime(fit, s.H)}};
}

bool Usable(const TStepModel& m) {
  for (int i = 0; i < m.ParamCount(); ++i)
    if (!std::isfinite(m.Params[i])) return false;
  return m.Params[0] != 0;
}

}  // namespace

std::vector<std::optional<TStepModel>> ArxStarts(std::span<const float> time,
                                                 std::span<const float> input,
                                                 std::span<const float> output) {
  std::vector<std::optional<TStepModel>> starts(std::size(kArxStructures));
  if (time.size() < 20 || input.size() != time.size() || output.size() != time.size())
    return starts;
  const TSequence s = Decimate(time, input, output);
  const double fallback = 0.1 * (static_cast<double>(time.back()) - time.front());
  TArx fits[4];
  for (int order = 1; order <= 3; ++order) fits[order] = ScanDelay(s, order);
  for (size_t i = 0; i < starts.size(); ++i) {
    const TStructureKind kind = kArxStructures[i];
    std::optional<TStepModel> model;
    const int order = kind == TStructureKind::kPT1Tt ? 1 : kind == TStructureKind::kPT3Tt ? 3 : 2;
    if (kind == TStructureKind::kIT1Tt)
      model = IntegratingStart(s, fallback);
    else if (!std::isfinite(fits[order].Sse))
      continue;
    else if (order == 1)
      model = TStepModel{
          kind,
          1,
          {Gain(fits[1]), Lag(-fits[1].A[0], s.H, fallback), FirstOrderDeadTime(fits[1], s.H)}};
    else if (order == 3)
      model = FromOrder3(fits[3], s.H, fallback);
    else
      model = FromOrder2(kind, fits[2], s.H, fallback);
    if (model && Usable(*model)) starts[i] = model;
  }
  return starts;
}

}  // namespace velmora
