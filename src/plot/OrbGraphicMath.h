// Arithmetic helpers shared by the plot object's sources.
#pragma once

#include <emmintrin.h>
#include <cmath>
#include <cstdint>
#include <limits>

namespace orb {

using Ld = long double;

static_assert(std::numeric_limits<Ld>::digits == 64,
              "long double must be the 80-bit extended type");

// Round to nearest, ties to even, of a value below 2^63 in magnitude. fistp
// converts in the current (nearest-even) rounding mode; a cast would switch the
// x87 control word to truncation and back for every sample of a curve.
inline int64_t RoundLd(Ld v) {
  int64_t result;
  __asm__("fistpll %0" : "=m"(result) : "t"(v) : "st");
  return result;
}

// Round to nearest, ties to even, saturated at +-2147483647; NaN gives -2147483647.
inline int32_t RoundSat(Ld v) {
  if (!(v > -2147483647.0L)) return -2147483647;
  if (v > 2147483647.0L) return 2147483647;
  return static_cast<int32_t>(RoundLd(v));
}

// Round(p x scale), saturated as RoundSat. The product of two singles is exact
// in double, so this is the extended computation, done in SSE registers.
inline int32_t RoundProduct(float p, float scale) {
  const double v = static_cast<double>(p) * scale;
  if (!(v > -2147483647.0)) return -2147483647;
  if (v > 2147483647.0) return 2147483647;
  return _mm_cvtsd_si32(_mm_set_sd(v));  // in the current (nearest-even) mode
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
