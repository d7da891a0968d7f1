// The logged input of a step test: the step that was commanded, plus the
// noise of its reading.
#pragma once

#include <cstdint>

namespace velmora {

// Where the n normalised input samples are one step from about zero (the
// working point) to a level and differ from those two levels by no more than
// white noise, sets them to exactly the step: 0 before it and the mean of the
// stepped samples from it on, and returns true. The step methods then read
// the step that was commanded, and its height is the mean of the stepped
// samples rather than the last one. Any other input (an exact step, a drift, a
// ramp, a second step, a PRBS) is left as it is.
bool SettleNoisyStep(float* u, int32_t n);

}  // namespace velmora
