// Working-point normalisation: cut the time window out of the recording, shift
// it to start at 0, subtract the offsets, and optionally take the difference
// quotient of the output.
#pragma once

#include "state/VelmoraState.h"

namespace velmora {

// Rebuilds FNormTime, FNormInput and FNormOutput from the recorded lists, then
// the noise estimate and the smoothed copy.
void Normalise(TBlockState& state);

// The six "Norm." buttons (tags 1 to 6) and the check box ICB (tag 0): takes one
// cursor value into the window or an offset, normalises, renames the
// identification sub-pages and repaints.
void Button2Click(TBlockState& state, int tag);

// Normalises, renames the identification sub-pages and repaints, as every
// "Norm." button does after taking its value.
void NormaliseAndShow(TBlockState& state);

// "Arbeitspunkt automatisch": the time window and both offsets found from the
// recorded signals, shown at full precision (so they are used as found, not
// as a rounded display), then normalised as by the "Norm." buttons. A log
// without a baseline keeps the input offset and says so in the hint panel.
// Without samples nothing changes.
void WorkingPointButtonClick(TBlockState& state);

// KSEdit := OutEdit / InEdit whenever the text of either changes.
void OutEditChange(TBlockState& state);

}  // namespace velmora
