// What every step-response method assumes of the input: one step at the
// window's start. Where the recording holds anything else (a ramp, a step up
// and back, several steps, a PRBS) the methods refuse.
#pragma once

#include <cstdint>
#include <span>

#include "state/VelmoraState.h"

namespace velmora {

inline constexpr const char* kNotSingleStepText = "Das Eingangssignal ist kein einzelner Sprung";

// Whether the input holds one level, then another to its end (within a tenth
// of its range), or is constant; an input with values that are not finite
// counts as a step, for the methods to refuse as they do. Sets stepIndex to the first sample of the
// second level (0 for a constant input).
bool IsSingleStep(std::span<const float> input, int32_t& stepIndex);

// IsSingleStep of the normalised input.
bool NormInputIsStep(const TBlockState& state);

}  // namespace velmora
