#include "FuzzSupport.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace fuzz {

long double TBytes::Real() {
  static const long double kEdges[] = {
      0.0L,
      -0.0L,
      1.0L,
      -1.0L,
      0.5L,
      1e-3L,
      1e30L,
      -1e30L,
      1e300L,
      LDBL_MAX,
      LDBL_MIN,
      std::numeric_limits<long double>::denorm_min(),
      std::numeric_limits<long double>::infinity(),
      -std::numeric_limits<long double>::infinity(),
      std::numeric_limits<long double>::quiet_NaN(),
      FLT_MAX,
  };
  constexpr int kEdgeCount = sizeof kEdges / sizeof kEdges[0];
  const uint8_t kind = Byte();
  if (kind < kEdgeCount) return kEdges[kind];
  if (kind < 0xC0) return (static_cast<int>(Word()) - 32768) / 256.0L;  // ordinary, 1/256 steps
  if (kind < 0xF0) return (kind - 0xC0) * std::pow(10.0L, static_cast<int8_t>(Byte()) / 4);
  return RawDouble();
}

}  // namespace fuzz
