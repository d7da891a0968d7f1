// The plot of the page "Vergleich": the normalised output, the curve of every
// model of the comparison in its own colour with a legend, and the
// construction of the selected method drawn over it.
#pragma once

#include <vector>

#include "compare/VelmoraCompare.h"
#include "plot/OrbCanvas.h"
#include "plot/OrbGraphic.h"
#include "views/VelmoraViews.h"

namespace velmora {

// The colour of the model curve of a row of the comparison, as the legend and
// the table show it.
orb::TColor ModelCurveColor(size_t row);
constexpr orb::TColor kConstructionColor = 0x404040;

class TCompareView {
 public:
  explicit TCompareView(TBlockState& state);
  TCompareView(const TCompareView&) = delete;
  TCompareView& operator=(const TCompareView&) = delete;

  // A full paint; selected is a row index or -1. Each curve shows the row's
  // ranking model (the refined one where there is one); the selected row's
  // curve is drawn wider, its method's own model dashed beside a refined one.
  // False when there is no normalised recording to plot.
  bool Paint(orb::TCanvas& canvas, const orb::TRect& box, const std::vector<TCompareRow>& rows,
             int selected);

 private:
  // A driven row's model answers the recorded input, any other the step.
  void DrawModel(const TCompareRow& row, const TStepModel& model, orb::TColor color, int32_t width,
                 orb::TLineStyle style);
  void DrawWhiteness(const TCompareRow& row);  // of its refinement
  // The legend in the column right of the plot, its lowest entry above bottom.
  void DrawLegend(const std::vector<TCompareRow>& rows, int selected, float bottom);
  // A legend entry that fits its column: " opt." for a refined model, a cut caption.
  std::string LegendText(std::string caption, bool refined);
  void DrawConstruction(const TCompareRow& row);

  TBlockState& state_;
  TNullCanvas null_;  // before FGraphic, which targets it from the start
  orb::TOrbGraphic FGraphic;
  orb::TSingleList time_, values_;  // the model curves' grid, at most a few thousand points
};

}  // namespace velmora
