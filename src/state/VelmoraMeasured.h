// The measured-data step after every normalisation: the noise estimate of the
// normalised output and, while "Glätten" is on, its smoothed copy, which the
// analysis and the methods read instead of the raw output.
#pragma once

#include "state/VelmoraState.h"

namespace velmora {

// Estimates the noise of FNormOutput into FNoise and NoiseEdit, and rebuilds
// FSmoothOutput while SmoothCB is on (else empties it).
void UpdateMeasurement(TBlockState& state);

// The check box "Glätten": the smoothed copy follows it, the normalised views
// are painted again.
void SmoothCBClick(TBlockState& state);

}  // namespace velmora
