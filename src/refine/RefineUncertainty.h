// How far a fitted model can be trusted: the 95 % intervals of its
// parameters from the Jacobian at the optimum, and whether the residuals are
// white, which those intervals assume.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include <Eigen/Dense>

#include "refine/RefineModels.h"

namespace velmora {

inline constexpr int32_t kWhitenessLags = 25;
// More lags than this outside the band: the structure misses something.
inline constexpr int32_t kWhitenessLagsAllowed = 2;
inline constexpr const char* kStructureIncompleteText = "Modellstruktur unvollständig";

struct TWhiteness {
  std::vector<double> Lags;  // the autocorrelation at lags 1 .. kWhitenessLags
  double Band = 0;           // half-width of the 99 % band of white residuals
  int32_t LagsOutside = 0;
  bool White() const { return LagsOutside <= kWhitenessLagsAllowed; }
};

// 1.96 standard errors, sigma^2 (J'J)^-1 with sigma^2 = FQS / (N - p), for the
// columns marked fitted (0 for the others, NaN where J'J is singular or there
// are no more samples than parameters). jac: one row per residual, in the
// parameters as they are reported.
std::array<double, kMaxModelParams> Interval95(const Eigen::MatrixXd& jac,
                                               const Eigen::VectorXd& residuals,
                                               const std::vector<bool>& fitted);

// The normalised autocorrelation of the residuals and its 99 % band 2.576 / sqrt(N);
// fewer samples than lags give the lags there are.
TWhiteness ResidualWhiteness(std::span<const double> residuals);

}  // namespace velmora
