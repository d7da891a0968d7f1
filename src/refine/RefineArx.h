// Starting values from any input: a sampled linear model (ARX) fitted by
// linear least squares for orders 1 to 3 over a scan of the dead time in
// samples, and converted to the continuous structures.
//
// ARX(n): y[k] + a1 y[k-1] + ... + an y[k-n] = b1 u[k-d-1] + ... + b(n+1) u[k-d-n-1];
// the extra numerator term takes the part of a dead time between two samples.
// Its poles give the lags (T = -h / ln z), a complex pair D and w0, the static
// gain sum(b) / (1 + sum(a)) the gain per unit of input.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "identification/VelmoraStepInput.h"
#include "refine/RefineModels.h"

namespace velmora {

// The structures the ARX start is converted to, in this order.
inline constexpr TStructureKind kArxStructures[] = {TStructureKind::kPT1Tt, TStructureKind::kPT2Tt,
                                                    TStructureKind::kPT2STt, TStructureKind::kPT3Tt,
                                                    TStructureKind::kIT1Tt};

// One start per structure of kArxStructures for the response of output to the
// input (from rest at 0 before the first sample, as the sampled model reads it), with
// the gain per unit of input; nullopt for a structure the data give no start
// for (an input that does not change, a fit that is singular).
std::vector<std::optional<TStepModel>> ArxStarts(std::span<const float> time,
                                                 std::span<const float> input,
                                                 std::span<const float> output);

}  // namespace velmora
