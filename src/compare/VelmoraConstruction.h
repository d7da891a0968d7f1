// The construction of a method on the normalised response: the lines and
// points its rule reads, in the coordinates of the plot (time, output),
// computed from the method's fields and the normalised lists after it ran.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "state/VelmoraState.h"

namespace velmora {

struct TConstructionLine {
  double T0, Y0, T1, Y1;
};

struct TConstructionPoint {
  double T, Y;
  std::string Label;
};

struct TConstruction {
  std::vector<TConstructionLine> Lines;
  std::vector<TConstructionPoint> Points;
};

// The construction of the method's row: the tangent at the steepest point with
// Tu and Tu + Tg; the percentage points with their levels; the final value and
// the two maxima above it; or the samples of the two secants. Empty for an
// unknown method or too few samples.
TConstruction MethodConstruction(TBlockState& state, std::string_view method);

}  // namespace velmora
