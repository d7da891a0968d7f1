// The response of a model structure to an input as it was recorded: the input
// held between samples, the lags discretised exactly over one sampling step,
// and the continuous dead time splitting a hold interval into the part still
// driven by the previous sample and the part driven by the current one.
//
// With x' = A x + B u(t - Tt), y = K C x and Tt = (d + f) h (d whole, 0 <= f < 1):
//   x[k+1] = e^(A h) x[k] + G0 u[k-d] + G1 u[k-d-1],
//   G0 = int_0^s e^(A r) dr B, G1 = int_s^h e^(A r) dr B, s = (1 - f) h,
// both read off the exponential of the augmented matrix [[A, B], [0, 0]].
// The derivatives with respect to the lags come from the exponential's
// Frechet derivative (the exponential of a block-triangular matrix), those
// with respect to Tt from dG0/dTt = -e^(A s) B = -dG1/dTt, so the Jacobian is
// exact where the response is smooth.
#pragma once

#include <span>
#include <vector>

#include <Eigen/Dense>

#include "refine/RefineModels.h"

namespace velmora {

// The input is u[k] over [k h, (k + 1) h), 0 before the first sample and the
// last sample after the end; the state starts at rest. Returns y[k] at k h for
// every sample of u; with jac, also dy[k]/dParams (one row per sample, one
// column per parameter of the structure).
std::vector<double> SampledResponse(const TStepModel& model, std::span<const double> u, double h,
                                    Eigen::MatrixXd* jac = nullptr);

}  // namespace velmora
