// Zero-phase smoothing of a noisy step response before the analysis and the
// identification methods read it.
//
// The smoother is a Whittaker–Henderson smoother (a discrete smoothing spline):
// it minimises  sum (z[i] - y[i])^2 + sum lambda[i] (z[i-1] - 2 z[i] + z[i+1])^2.
// It is symmetric in time, so nothing moves in time, and a constant or a ramp
// passes unchanged (their second differences are 0). The samples before the
// rise of the step are kept apart: they become their own mean level, and the
// rise is smoothed without reaching back across its first sample. Once the
// response has settled within the noise of its final level, it is held at that
// level. Without a width given, the window grows with the time since the onset
// and with the noise (the rule is at AutoSlope in the source).
#pragma once

#include <cstdint>

#include "components/OrbList.h"

namespace velmora {

// A width of 0 asks the smoother to choose the width itself.
inline constexpr int32_t kAutoWidth = 0;

struct TSmoothResult {
  int32_t Onset = 0;  // the first sample of the rise; 0 where no step stands out of the noise
  int32_t Width = 1;  // the widest window used, in samples (1: the samples pass unchanged)
  // The copy is a model's response, not smoothed samples: a crossing of a
  // level lies where the straight line between its samples crosses it.
  bool ByModel = false;
};

// The first sample of the rise of a step response whose deviation of the noise
// is sigma, or 0 when no step stands out of the noise.
int32_t FindStepOnset(const float* y, int32_t n, long double sigma);

// Writes the smoothed copy of y[0 .. n) to out[0 .. n) (out must not overlap y).
// width is a window in samples (1: no smoothing) or kAutoWidth.
TSmoothResult SmoothResponse(const float* y, int32_t n, float* out, int32_t width = kAutoWidth);

// The same on sample lists: out becomes the smoothed copy of y.
TSmoothResult SmoothResponse(const orb::TSingleList& y, orb::TSingleList& out,
                             int32_t width = kAutoWidth);

// The same with the noise's deviation already at hand (EstimateNoiseSigma of y),
// so a caller that shows the estimate does not take it twice.
TSmoothResult SmoothResponse(const orb::TSingleList& y, orb::TSingleList& out, int32_t width,
                             long double sigma);

}  // namespace velmora
