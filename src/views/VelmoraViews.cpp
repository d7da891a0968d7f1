// What the four plots share: targeting the plot object, the layout of a plot,
// the two layers of a paint, and the scaling kept per box for mouse events.
#include "views/VelmoraViews.h"

namespace velmora {

namespace {
constexpr orb::TRect kNoBox{0, 0, 1, 1};
}  // namespace

int PaintBoxOfPage(int pageIndex) {
  return pageIndex >= 1 && pageIndex <= 3 ? pageIndex + 1 : 1;
}

TPlotViews::TPlotViews(TBlockState& state) : state_(state), FGraphic(null_, kNoBox) {}

void TPlotViews::PrintPaint(int paintBox, orb::TCanvas& canvas, const orb::TRect& box,
                            bool printing) {
  if (PaintPlot(paintBox, canvas, box, printing)) PaintOverlay(paintBox, canvas, box, printing);
}

bool TPlotViews::PaintPlot(int paintBox, orb::TCanvas& canvas, const orb::TRect& box,
                           bool printing) {
  PrepareCanvas(canvas, box);
  const bool plotted = paintBox == 1 ? PaintOriginal() : PaintNormalised(paintBox);
  if (!printing) KeepSnapshot(paintBox, plotted);
  Release();
  return plotted;
}

void TPlotViews::PaintOverlay(int paintBox, orb::TCanvas& canvas, const orb::TRect& box,
                              bool printing) {
  if (!state_.ToolButton11Down || !Target(paintBox, canvas, box, printing)) return;
  if (paintBox == 1) {
    CorrectCursors();
    // A printer has no exclusive-or: the lines are copied in navy and green.
    canvas.Pen.Mode = printing ? orb::TPenMode::Copy : orb::TPenMode::Xor;
    DrawCursorLines(printing);
    canvas.Pen.Mode = orb::TPenMode::Copy;
    UpdateCursorFields();
  } else {
    canvas.Pen.Mode = printing ? orb::TPenMode::Copy : orb::TPenMode::Xor;
    CorrectMarkers();
    if (paintBox == 2) DrawMarkerLines(printing);
    canvas.Pen.Mode = orb::TPenMode::Copy;
    UpdateMarkerFields();
  }
  Release();
}

void TPlotViews::DrawOverlayLines(int paintBox, orb::TCanvas& canvas, const orb::TRect& box) {
  if (!state_.ToolButton11Down || paintBox > 2 || !Target(paintBox, canvas, box, false)) return;
  canvas.Pen.Mode = orb::TPenMode::Xor;
  if (paintBox == 1)
    DrawCursorLines(false);
  else
    DrawMarkerLines(false);
  canvas.Pen.Mode = orb::TPenMode::Copy;
  Release();
}

void TPlotViews::PrepareCanvas(orb::TCanvas& canvas, const orb::TRect& box) {
  FGraphic.SetCanvas(canvas, box, 1.0f, 1.0f);
  canvas.FillRect(box);
}

void TPlotViews::SetPlotLayout() {
  FGraphic.FCanvas->Font.Name = "ARIAL";
  FGraphic.SetMinFontSize(8);
  FGraphic.SetPlotArea(true, 0.1f, 0.2f, 0.8f, 0.75f);
  FGraphic.FCanvas->Pen.Width = 2;
}

void TPlotViews::VerticalLine(float time, orb::TColor color) {
  const float x = FGraphic.WorldToPageX(time);
  const auto top =
      static_cast<float>(static_cast<long double>(FGraphic.FPlotY) + FGraphic.FPlotHeight);
  FGraphic.MoveTo(x, FGraphic.FPlotY);
  FGraphic.ColorLineTo(1, color, x, top);
}

void TPlotViews::HorizontalLine(float value, orb::TColor color) {
  const float y = FGraphic.WorldToPageY(value);
  const auto right =
      static_cast<float>(static_cast<long double>(FGraphic.FPlotX) + FGraphic.FPlotWidth);
  FGraphic.MoveTo(FGraphic.FPlotX, y);
  FGraphic.ColorLineTo(1, color, right, y);
}

void TPlotViews::KeepSnapshot(int paintBox, bool plotted) {
  TSnapshot& snapshot = Snapshot(paintBox);
  snapshot.Plotted = plotted;
  snapshot.XAxis = FGraphic.FXAxis;
  snapshot.YAxis = FGraphic.FYAxis;
  FGraphic.GetPlotArea(snapshot.PlotX, snapshot.PlotY, snapshot.PlotWidth, snapshot.PlotHeight);
}

bool TPlotViews::Target(int paintBox, orb::TCanvas& canvas, const orb::TRect& box, bool printing) {
  // A print draws its overlay right after its plot, with the printer's scaling.
  if (printing) {
    FGraphic.SetCanvas(canvas, box, 1.0f, 1.0f);
    return true;
  }
  if (!TargetForMouse(paintBox, box)) return false;
  FGraphic.FCanvas = &canvas;
  return true;
}

bool TPlotViews::TargetForMouse(int paintBox, const orb::TRect& box) {
  const TSnapshot& snapshot = Snapshot(paintBox);
  if (!snapshot.Plotted) return false;
  FGraphic.SetCanvas(null_, box, 1.0f, 1.0f);
  FGraphic.FXAxis = snapshot.XAxis;
  FGraphic.FYAxis = snapshot.YAxis;
  FGraphic.FPlotX = snapshot.PlotX;
  FGraphic.FPlotY = snapshot.PlotY;
  FGraphic.FPlotWidth = snapshot.PlotWidth;
  FGraphic.FPlotHeight = snapshot.PlotHeight;
  return true;
}

void TPlotViews::Release() {
  FGraphic.FCanvas = &null_;
}

}  // namespace velmora
