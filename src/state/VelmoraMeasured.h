// The measured-data step after every normalisation: the noise estimate of the
// normalised output and, while "Glätten" is on, its smoothed copy, which the
// analysis and the methods read instead of the raw output.
#pragma once

#include "state/VelmoraState.h"

namespace velmora {

// Estimates the noise of FNormOutput into FNoise and NoiseEdit, and rebuilds
// FSmoothOutput while SmoothCB is on (else empties it).
void UpdateMeasurement(TBlockState& state);

// The check box "Glätten": the smoothed copy follows it, the last hint goes,
// the normalised views are painted again.
void SmoothCBClick(TBlockState& state);

// Puts a recorded measurement in place of a run, exactly as a host run hands
// it over: the first sample starts the run, each further one is a step, then
// the run ends (the lists, the time window and the cleared results follow).
// Enable holds 1 where the enable input was high; the block's own enable
// option gates the samples as in a run. The three lists have equal lengths;
// empty lists leave the state untouched.
void LoadRecording(TBlockState& state, long double stepWidth, const orb::TSingleList& input,
                   const orb::TSingleList& output, const orb::TSingleList& enable);

}  // namespace velmora
