// Measurement noise of a sampled step response, estimated robustly from the
// samples themselves.
#pragma once

#include <cstdint>

namespace velmora {

struct TNoiseEstimate {
  long double Sigma = 0;     // standard deviation of the noise, in the signal's units
  long double Relative = 0;  // Sigma / |final value|; 0 when the final value is 0
};

// The noise's standard deviation from the median absolute second difference.
// A smooth response barely moves second differences, while white noise of
// deviation s gives them the deviation s * sqrt(6); the median ignores the few
// large ones at a step. Samples without a value are left out; fewer than
// three samples give 0.
long double EstimateNoiseSigma(const float* y, int32_t n);

// The level a step response settles at: the mean of its last twentieth (at
// least its last three samples), samples without a value left out; 0 without any.
long double FinalLevel(const float* y, int32_t n);

// Sigma, and Sigma relative to the given final value of the response.
TNoiseEstimate EstimateNoise(const float* y, int32_t n, long double finalValue);

}  // namespace velmora
