// Arithmetic helpers shared by the plot object's sources.
#pragma once

#include <cmath>
#include <cstdint>

namespace orb {

using Ld = long double;

// Round to nearest, ties to even, saturated at +-2147483647; NaN gives -2147483647.
inline int32_t RoundSat(Ld v) {
  if (!(v > -2147483647.0L)) return -2147483647;
  if (v > 2147483647.0L) return 2147483647;
  return static_cast<int32_t>(std::llrint(v));
}

// v limited to +-limit; NaN goes to -limit.
inline float LimitTo(float v, float limit) {
  return v > limit ? limit : (v >= -limit ? v : -limit);
}

// 10 to the power k as an exact power or the reciprocal of one.
inline Ld Pow10(int32_t k) {
  Ld p = 1;
  for (int32_t i = 0; i < (k < 0 ? -k : k); ++i) p *= 10;
  return k < 0 ? 1 / p : p;
}

}  // namespace orb
