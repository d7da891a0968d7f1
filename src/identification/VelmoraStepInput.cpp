#include "identification/VelmoraStepInput.h"

#include <algorithm>
#include <cmath>

namespace velmora {

bool IsSingleStep(std::span<const float> input, int32_t& stepIndex) {
  stepIndex = 0;
  if (input.empty()) return true;  // nothing recorded: the methods' own refusal
  // Values that are not numbers are the methods' own refusal to give.
  const auto finite = [](float v) { return std::isfinite(v); };
  if (input.empty() || !std::all_of(input.begin(), input.end(), finite)) return true;
  const auto [lo, hi] = std::minmax_element(input.begin(), input.end());
  const double range = static_cast<double>(*hi) - *lo;
  if (!(range > 0)) return true;
  const double first = input.front(), last = input.back(), tolerance = 0.1 * range;
  size_t k = 0;
  while (k < input.size() && std::fabs(input[k] - first) <= tolerance) ++k;
  stepIndex = static_cast<int32_t>(k);
  for (; k < input.size(); ++k)
    if (std::fabs(input[k] - last) > tolerance) return false;
  return std::fabs(last - first) > tolerance;
}

bool NormInputIsStep(const TBlockState& state) {
  int32_t index = 0;
  return IsSingleStep({state.FNormInput.Data(), static_cast<size_t>(state.FNormInput.Count())},
                      index);
}

}  // namespace velmora
