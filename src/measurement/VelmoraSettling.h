// How a measured step response ends: settled, or still rising although its
// slope has long fallen below the steepest one (a log that ends, or a step
// that goes back, before the plant has settled).
#pragma once

#include <cstdint>

namespace velmora {

struct TSettling {
  bool Settled = false;   // the last tenth rises by no more than its noise
  double SlopeRatio = 0;  // the last tenth's slope over the steepest tenth's; 0 without a rise
};

// Judges y[0 .. n), whose noise has the deviation sigma. Every slope is a
// least-squares line through a tenth of the record, so the noise of single
// samples makes neither the steepest nor the final one.
TSettling AssessSettling(const float* y, int32_t n, long double sigma);

// The last tenth's slope lies below this part of the steepest: the response
// bends towards a final value, as no integrating plant does (a first-order
// lag's log cut after 0.8 T already does).
inline constexpr double kNotSettledSlopeRatio = 0.5;

// Whether a smoothed response overshoots its final level beyond the noise:
// the lobe of the smoothed copy around its highest value, where it lies above
// the level of its last tenth, is measured on the raw samples, and their mean
// there must exceed the raw mean of the last tenth by kOvershootDeviations of
// the difference's deviation (sigma the raw samples' noise). A response
// without zeros overshoots only when it oscillates.
bool OvershootsBeyondNoise(const float* raw, const float* smoothed, int32_t n, long double sigma);

inline constexpr double kOvershootDeviations = 5;

}  // namespace velmora
