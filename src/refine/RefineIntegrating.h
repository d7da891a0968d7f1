// A plant without self-regulation read from its raw response: the seed of an
// I-T1-Tt model, KI e^(-Tt s) / (s (1 + T1 s)), from the final asymptote.
#pragma once

#include <optional>
#include <span>

#include "identification/VelmoraModelStructure.h"

namespace velmora {

// The response of KI e^(-Tt s)/(s (1 + T1 s)) ends on the line KI (t - Tt - T1).
// A straight line through the last fifth of the samples gives KI as its slope
// and Tt + T1 where it meets zero, shared evenly. Nothing without a rising end
// or with fewer than 10 samples.
std::optional<TStepModel> IntegratingSeed(std::span<const float> time,
                                          std::span<const float> output);

}  // namespace velmora
