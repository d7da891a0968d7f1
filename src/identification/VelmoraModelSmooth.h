// Automatic smoothing that reads a record through a low-order model. The
// classic methods read single samples, tangents and logarithms of small
// deviations, which even a well smoothed record moves; where a low-order
// model explains the record down to its noise, that model's response is the
// record without its noise, and every method reads it as it would read the
// plant's own noise-free response.
#pragma once

#include "state/VelmoraState.h"

namespace velmora {

// With automatic smoothing on (and the output not replaced by its difference
// quotient): fits the low-order structures, each also without dead time, to
// the normalised output as the analysis reads it (mirrored where it falls),
// takes the one of the lowest Bayesian information criterion with the noise
// estimate, and, when its residual is no larger than the noise (or than a
// hundred-thousandth of the final level), puts its response in place of the
// smoothed copy and marks it as a model's (TSmoothResult::ByModel). Returns
// whether it did; else the smoothed copy stays.
bool SmoothByModel(TBlockState& state);

}  // namespace velmora
