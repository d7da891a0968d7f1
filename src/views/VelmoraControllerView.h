// The plot of page "Regler": the closed-loop responses of the chosen
// controllers on the model, each a setpoint step at 0 followed by a load step
// at the plant input, in colours of their own with a legend beside the plot,
// and on request the controller's output below.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "control/VelmoraControllers.h"
#include "plot/OrbCanvas.h"

namespace velmora {

struct TLoopCurve {
  std::string Label;  // "SIMC PI", with " (instabil)" for an unstable loop
  const TLoopResponse* Response;
  bool Stable;
};

// The curves of the selected rows that have a closed loop.
std::vector<TLoopCurve> LoopCurves(std::span<const TControllerRow> rows,
                                   std::span<const int> selected);

// The i-th colour of the plot's curves.
orb::TColor LoopCurveColor(size_t index);

// Fills the box and draws the curves with axes and legend; false (only the
// filled box) without a curve. The axes are scaled to the stable curves until
// they have come to rest, so an unstable one leaves the plot at its edge.
// withInput adds the controller's output u(t) in a plot below.
bool PaintControllerPlot(orb::TCanvas& canvas, const orb::TRect& box,
                         std::span<const TLoopCurve> curves, bool withInput = false);

}  // namespace velmora
