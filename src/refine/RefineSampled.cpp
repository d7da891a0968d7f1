#include "refine/RefineSampled.h"

#include <cmath>

#include <unsupported/Eigen/AutoDiff>
#include <unsupported/Eigen/MatrixFunctions>

namespace velmora {

namespace {

using Eigen::MatrixXd;
using Eigen::VectorXd;
using TDual = Eigen::AutoDiffScalar<VectorXd>;
using TDualMatrix = Eigen::Matrix<TDual, Eigen::Dynamic, Eigen::Dynamic>;
using TDualVector = Eigen::Matrix<TDual, Eigen::Dynamic, 1>;

// x' = A x + B u, the output K x[Out]; the lags are the parameters between the
// gain and the dead time, and carry their derivatives.
struct TLinear {
  TDualMatrix A;
  TDualVector B;
  int Out = 0;
};

// Lags in series, each 1 / (1 + T s); the output is the last.
TLinear Cascade(const std::vector<TDual>& lags) {
  const int n = static_cast<int>(lags.size());
  TLinear s{TDualMatrix::Constant(n, n, TDual(0)), TDualVector::Constant(n, TDual(0)), n - 1};
  for (int i = 0; i < n; ++i) {
    s.A(i, i) = -1.0 / lags[i];
    if (i > 0) s.A(i, i - 1) = 1.0 / lags[i];
  }
  s.B(0) = 1.0 / lags[0];
  return s;
}

TLinear Build(const TStepModel& m) {
  const int lagCount = m.ParamCount() - 2;
  std::vector<TDual> p;
  p.reserve(lagCount);
  for (int j = 0; j < lagCount; ++j) p.emplace_back(m.Params[j + 1], lagCount, j);
  switch (m.Kind) {
    case TStructureKind::kPT1Tt:
      return Cascade({p[0]});
    case TStructureKind::kPT2Tt:
      return Cascade({p[0], p[1]});
    case TStructureKind::kPT3Tt:
      return Cascade({p[0], p[1], p[1]});
    case TStructureKind::kPTnTt:
      return Cascade(std::vector<TDual>(m.Order, p[0]));
    case TStructureKind::kPT2STt: {
      const TDual& d = p[0];
      const TDual& w0 = p[1];
      TLinear s{TDualMatrix::Constant(2, 2, TDual(0)), TDualVector::Constant(2, TDual(0)), 0};
      s.A(0, 1) = TDual(1);
      s.A(1, 0) = -w0 * w0;
      s.A(1, 1) = -2.0 * d * w0;
      s.B(1) = w0 * w0;
      return s;
    }
    case TStructureKind::kIT1Tt: {
      TLinear s = Cascade({p[0]});
      s.A.conservativeResize(2, 2);
      s.A.row(1).setConstant(TDual(0));
      s.A.col(1).setConstant(TDual(0));
      s.A(1, 0) = TDual(1);
      s.B.conservativeResize(2);
      s.B(1) = TDual(0);
      s.Out = 1;
      return s;
    }
  }
  return Cascade({p[0]});
}

// [[A, B], [0, 0]] and its derivative with respect to lag j.
MatrixXd Augmented(const TLinear& s, int j) {
  const int n = static_cast<int>(s.B.size());
  MatrixXd m = MatrixXd::Zero(n + 1, n + 1);
  const auto part = [j](const TDual& v) {
    if (j < 0) return v.value();
    return v.derivatives().size() > j ? v.derivatives()[j] : 0.0;
  };
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) m(r, c) = part(s.A(r, c));
    m(r, n) = part(s.B(r));
  }
  return m;
}

// e^(M t) and, for each E in dM, its directional derivative along E t.
void Exponential(const MatrixXd& m, const std::vector<MatrixXd>& dM, double t, MatrixXd& e,
                 std::vector<MatrixXd>& de) {
  e = (m * t).exp();
  const auto size = m.rows();
  de.clear();
  for (const MatrixXd& d : dM) {
    MatrixXd block = MatrixXd::Zero(2 * size, 2 * size);
    block.topLeftCorner(size, size) = m * t;
    block.bottomRightCorner(size, size) = m * t;
    block.topRightCorner(size, size) = d * t;
    de.push_back(block.exp().topRightCorner(size, size));
  }
}

// The step over one sample interval, and its derivatives.
struct TDiscrete {
  MatrixXd Phi;
  VectorXd G0, G1, Shift;  // Shift = e^(A s) B = dG1/dTt
  std::vector<MatrixXd> DPhi;
  std::vector<VectorXd> DG0, DG1;
};

TDiscrete Discretise(const TLinear& s, double h, double split, int lags) {
  const int n = static_cast<int>(s.B.size());
  const MatrixXd m = Augmented(s, -1);
  std::vector<MatrixXd> dM;
  dM.reserve(lags);
  for (int j = 0; j < lags; ++j) dM.push_back(Augmented(s, j));
  MatrixXd eh, es;
  std::vector<MatrixXd> deh, des;
  Exponential(m, dM, h, eh, deh);
  Exponential(m, dM, split, es, des);
  TDiscrete d;
  d.Phi = eh.topLeftCorner(n, n);
  d.G0 = es.topRightCorner(n, 1);
  d.G1 = eh.topRightCorner(n, 1) - d.G0;
  d.Shift = es.topLeftCorner(n, n) * m.topRightCorner(n, 1);
  for (size_t j = 0; j < dM.size(); ++j) {
    d.DPhi.push_back(deh[j].topLeftCorner(n, n));
    d.DG0.push_back(des[j].topRightCorner(n, 1));
    d.DG1.push_back(deh[j].topRightCorner(n, 1) - d.DG0.back());
  }
  return d;
}

}  // namespace

std::vector<double> SampledResponse(const TStepModel& model, std::span<const double> u, double h,
                                    MatrixXd* jac) {
  const auto count = static_cast<std::ptrdiff_t>(u.size());
  std::vector<double> y(u.size());
  if (count == 0) return y;
  const TLinear system = Build(model);
  const double delay = model.DeadTime() / h;
  const double whole = std::floor(delay);
  const auto d = static_cast<std::ptrdiff_t>(whole);
  const TDiscrete step =
      Discretise(system, h, (1 - (delay - whole)) * h, jac ? model.ParamCount() - 2 : 0);
  const auto input = [&](std::ptrdiff_t k) {
    return k < 0 ? 0.0 : u[static_cast<size_t>(std::min(k, count - 1))];
  };
  const int n = static_cast<int>(system.B.size()), lags = static_cast<int>(step.DPhi.size());
  const double gain = model.Params[0];
  VectorXd x = VectorXd::Zero(n), shift = VectorXd::Zero(n);
  std::vector<VectorXd> dx(lags, VectorXd::Zero(n));
  if (jac) jac->resize(count, model.ParamCount());
  for (std::ptrdiff_t k = 0; k < count; ++k) {
    y[k] = gain * x[system.Out];
    const double now = input(k - d), before = input(k - d - 1);
    if (jac) {
      (*jac)(k, 0) = x[system.Out];
      for (int j = 0; j < lags; ++j) (*jac)(k, j + 1) = gain * dx[j][system.Out];
      (*jac)(k, lags + 1) = gain * shift[system.Out];
      for (int j = 0; j < lags; ++j)
        dx[j] = step.Phi * dx[j] + step.DPhi[j] * x + step.DG0[j] * now + step.DG1[j] * before;
      shift = step.Phi * shift + step.Shift * (before - now);
    }
    x = step.Phi * x + step.G0 * now + step.G1 * before;
  }
  return y;
}

}  // namespace velmora
