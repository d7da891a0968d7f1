// Which model of the comparison the controllers are designed for.
#pragma once

#include <optional>
#include <span>

#include "compare/VelmoraCompare.h"
#include "design/VelmoraDesignPlant.h"

namespace velmora {

// The model of the chosen row of the ranked comparison, refined where it was;
// the best row's (the first) when no row with a model is chosen (chosen < 0, or
// a row without a model). A method's own model whose row says so is described
// by the tangent of its construction, read from the method's fields (Tu/Tg's);
// a refined one by the half rule like every other. Gains are per unit of
// input. With "I-Anteil herausziehen" the plant is the model times 1/s. The
// worst-case box is the refinement's 95 % intervals where there are any.
// Nothing when the row has no model a plant can be made of.
std::optional<TDesignModel> ComparisonModel(std::span<const TCompareRow> rows, int chosen,
                                            TBlockState& state);

}  // namespace velmora
