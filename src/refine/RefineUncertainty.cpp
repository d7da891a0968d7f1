#include "refine/RefineUncertainty.h"

#include <cmath>
#include <limits>

namespace velmora {

std::array<double, kMaxModelParams> Interval95(const Eigen::MatrixXd& jac,
                                               const Eigen::VectorXd& residuals,
                                               const std::vector<bool>& fitted) {
  std::array<double, kMaxModelParams> ci{};
  std::vector<Eigen::Index> columns;
  for (size_t k = 0; k < fitted.size(); ++k)
    if (fitted[k]) columns.push_back(static_cast<Eigen::Index>(k));
  const auto p = static_cast<Eigen::Index>(columns.size());
  const Eigen::Index n = jac.rows();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  if (n <= p) {
    for (Eigen::Index c : columns) ci[c] = nan;
    return ci;
  }
  Eigen::MatrixXd j(n, p);
  for (Eigen::Index k = 0; k < p; ++k) j.col(k) = jac.col(columns[k]);
  const double sigma2 = residuals.squaredNorm() / static_cast<double>(n - p);
  // Through the QR of J, which keeps the condition of J rather than its square.
  const Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(j);
  const bool full = qr.rank() == p;
  Eigen::MatrixXd covariance;
  if (full) {  // J P = Q R: (J'J)^-1 = P R^-1 R^-T P'
    const Eigen::MatrixXd r = qr.matrixR().topLeftCorner(p, p).triangularView<Eigen::Upper>();
    const Eigen::MatrixXd rInverse =
        r.triangularView<Eigen::Upper>().solve(Eigen::MatrixXd::Identity(p, p));
    covariance =
        qr.colsPermutation() * (rInverse * rInverse.transpose()) * qr.colsPermutation().transpose();
  }
  for (Eigen::Index k = 0; k < p; ++k) {
    const double variance = full ? sigma2 * covariance(k, k) : nan;
    ci[columns[k]] = 1.96 * std::sqrt(variance);
  }
  return ci;
}

TWhiteness ResidualWhiteness(std::span<const double> residuals) {
  TWhiteness w;
  const size_t n = residuals.size();
  double energy = 0;
  for (double e : residuals) energy += e * e;
  w.Band = n > 0 ? 2.576 / std::sqrt(static_cast<double>(n)) : 0;
  for (size_t lag = 1; lag <= kWhitenessLags && lag < n; ++lag) {
    double sum = 0;
    for (size_t i = lag; i < n; ++i) sum += residuals[i] * residuals[i - lag];
    const double r = energy > 0 ? sum / energy : 0;
    w.Lags.push_back(r);
    if (std::fabs(r) > w.Band) ++w.LagsOutside;
  }
  return w;
}

}  // namespace velmora
