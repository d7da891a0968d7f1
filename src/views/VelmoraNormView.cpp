// Pages "Signale normiert", "Analyse" and "Identifikation": the normalised
// signals, on the first with two markers joined by a line, on the last with the
// model curve dashed.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "views/VelmoraViews.h"

namespace velmora {

namespace {

using Ld = long double;

// 1e15 as a single: the start of the y range search.
constexpr float kRangeStart = 999999986991104.0f;

// a / b, or the failure value when the division fails.
Ld Quotient(Ld a, Ld b) {
  if (b == 0) return kFailedDivision;
  const Ld q = a / b;
  return std::isfinite(q) ? q : kFailedDivision;
}

}  // namespace

bool TPlotViews::PaintNormalised(int paintBox) {
  TBlockState& s = state_;
  if (s.FNormTime.Count() < 2 || !(s.ToolButton4Down || s.ToolButton5Down)) return false;
  SetPlotLayout();
  orb::TCanvas& canvas = *FGraphic.FCanvas;
  FGraphic.ScaleX(s.FNormTime);
  FGraphic.DrawXAxis("Time/s");

  float yMin = kRangeStart, yMax = -kRangeStart;
  auto takeIn = [&](const orb::TSingleList& list) {
    yMin = std::min(yMin, static_cast<float>(list.GetMin()));
    yMax = std::max(yMax, static_cast<float>(list.GetMax()));
  };
  if (s.ToolButton4Down) takeIn(s.FNormInput);
  if (s.ToolButton5Down) takeIn(s.FNormOutput);
  yMax = static_cast<float>(yMax * 1.1L);
  FGraphic.SetYRange(yMin, yMax, FGraphic.FPlotHeight);
  FGraphic.FYTitleColor = orb::clBlack;
  FGraphic.DrawYAxis("In/Out", orb::TAxisSide::Left);

  if (s.ToolButton4Down) {
    canvas.Pen.Color = kInputColor;
    FGraphic.DrawCurve(s.FNormTime, s.FNormInput, 0, 0);
  }
  if (s.ToolButton5Down) DrawOutput();
  // The model curve does not enter the y range; the plot area cuts it.
  if (paintBox == 4 && s.FModelOutput.Count() >= 1) {
    canvas.Pen.Color = kModelColor;
    FGraphic.FLineStyle = static_cast<uint8_t>(orb::TLineStyle::Dashed);
    canvas.Pen.Width = 2;
    FGraphic.DrawCurve(s.FModelTime, s.FModelOutput, 0, 0);
    FGraphic.FLineStyle = static_cast<uint8_t>(orb::TLineStyle::Solid);
  }
  FGraphic.DrawPlotBorder();
  return true;
}

// With smoothing on, the raw output is drawn thin and pale and the smoothed
// copy over it; otherwise the output alone.
void TPlotViews::DrawOutput() {
  const TBlockState& s = state_;
  orb::TCanvas& canvas = *FGraphic.FCanvas;
  const orb::TSingleList& analysed = s.AnalysedOutput();
  // A mirrored copy without smoothing is the output itself, upside down.
  if (&analysed == &s.FNormOutput || !s.SmoothCB) {
    canvas.Pen.Color = kOutputColor;
    FGraphic.DrawCurve(s.FNormTime, s.FNormOutput, 0, 0);
    return;
  }
  const int32_t width = canvas.Pen.Width;
  canvas.Pen.Color = kRawOutputColor;
  canvas.Pen.Width = 1;
  FGraphic.DrawCurve(s.FNormTime, s.FNormOutput, 0, 0);
  canvas.Pen.Color = kOutputColor;
  canvas.Pen.Width = std::max(width, 2);
  if (s.FMirrored) {  // the smoothed copy of a falling response, drawn as it falls
    orb::TSingleList falling;
    float* out = falling.Extend(analysed.Count());
    for (int32_t i = 0; i < analysed.Count(); ++i) out[i] = -analysed[i];
    FGraphic.DrawCurve(s.FNormTime, falling, 0, 0);
  } else {
    FGraphic.DrawCurve(s.FNormTime, analysed, 0, 0);
  }
  canvas.Pen.Width = width;
}

// Markers beyond the end of the time axis or outside the y axis come onto the
// plot's edge; this runs on every normalised page, so each page's plot moves
// them onto its own edges.
void TPlotViews::CorrectMarkers() {
  const Ld right = static_cast<Ld>(FGraphic.FPlotX) + FGraphic.FPlotWidth;
  const Ld bottom = FGraphic.FPlotY, top = bottom + FGraphic.FPlotHeight;
  auto correct = [&](float& time, float& value) {
    if (FGraphic.WorldToPageX(time) > right)
      time = FGraphic.PageToWorldX(static_cast<float>(right));
    const float y = FGraphic.WorldToPageY(value);
    if (y < bottom)
      value = FGraphic.PageToWorldY(FGraphic.FPlotY);
    else if (y > top)
      value = FGraphic.PageToWorldY(static_cast<float>(top));
  };
  correct(state_.FMarker1Time, state_.FMarker1Value);
  correct(state_.FMarker2Time, state_.FMarker2Value);
}

void TPlotViews::DrawMarkerLines(bool printing) {
  const TBlockState& s = state_;
  // Paper has no exclusive-or: the lines are copied in the navy and green
  // that the pens give on the white screen.
  const orb::TColor paper = printing ? orb::clWhite : 0;
  VerticalLine(s.FMarker1Time, kCursor1Pen ^ paper);
  HorizontalLine(s.FMarker1Value, kCursor1Pen ^ paper);
  VerticalLine(s.FMarker2Time, kCursor2Pen ^ paper);
  HorizontalLine(s.FMarker2Value, kCursor2Pen ^ paper);
  JoiningLine(printing ? kJoinPenPrinter : kJoinPenScreen);
}

void TPlotViews::JoiningLine(orb::TColor color) {
  const TBlockState& s = state_;
  FGraphic.MoveTo(FGraphic.WorldToPageX(s.FMarker1Time), FGraphic.WorldToPageY(s.FMarker1Value));
  FGraphic.ColorLineTo(1, color, FGraphic.WorldToPageX(s.FMarker2Time),
                       FGraphic.WorldToPageY(s.FMarker2Value));
}

void TPlotViews::UpdateMarkerFields() {
  TBlockState& s = state_;
  s.t1CursorNormEdit.SetValue(s.FMarker1Time);
  s.y1CursorNormEdit.SetValue(s.FMarker1Value);
  s.t2CursorNormEdit.SetValue(s.FMarker2Time);
  s.y2CursorNormEdit.SetValue(s.FMarker2Value);
  s.dtNormEdit.SetValue(static_cast<Ld>(s.FMarker2Time) - s.FMarker1Time);
  s.dyNormEdit.SetValue(static_cast<Ld>(s.FMarker2Value) - s.FMarker1Value);
  // The slope of the differences as the fields show them.
  s.dydtNormEdit.SetValue(Quotient(s.dyNormEdit.GetValue(), s.dtNormEdit.GetValue()));
  s.y2y1NormEdit.SetValue(Quotient(s.FMarker2Value, s.FMarker1Value));
}

std::optional<TClientPoint> TPlotViews::PaintBox2MouseDown(TMouseButton button, int32_t x,
                                                           const orb::TRect& box) {
  TBlockState& s = state_;
  if (!s.ToolButton11Down || button != TMouseButton::Left || s.FNormTime.Count() < 2) return {};
  if (!TargetForMouse(2, box)) return {};
  // Only the horizontal distance counts; a tie takes marker 2.
  const int64_t d1 = std::llabs(static_cast<int64_t>(FGraphic.WorldToPixelX(s.FMarker1Time)) - x);
  const int64_t d2 = std::llabs(static_cast<int64_t>(FGraphic.WorldToPixelX(s.FMarker2Time)) - x);
  const bool first = d1 < d2;
  s.FDragMarker1 = first;
  s.FDragMarker2 = !first;
  return TClientPoint{FGraphic.WorldToPixelX(first ? s.FMarker1Time : s.FMarker2Time),
                      FGraphic.WorldToPixelY(first ? s.FMarker1Value : s.FMarker2Value)};
}

bool TPlotViews::PaintBox2MouseMove(int32_t x, int32_t y, const orb::TRect& box) {
  TBlockState& s = state_;
  if (!(s.FDragMarker1 || s.FDragMarker2) || s.FNormTime.Count() < 2) return false;
  if (!TargetForMouse(2, box)) return false;
  const Ld left = FGraphic.FPlotX, right = left + FGraphic.FPlotWidth;
  const Ld bottom = FGraphic.FPlotY, top = bottom + FGraphic.FPlotHeight;
  if (FGraphic.PixelToPageX(x) < left) x = FGraphic.PageToPixelX(FGraphic.FPlotX);
  if (FGraphic.PixelToPageX(x) > right) x = FGraphic.PageToPixelX(static_cast<float>(right));
  if (FGraphic.PixelToPageY(y) < bottom) y = FGraphic.PageToPixelY(FGraphic.FPlotY);
  if (FGraphic.PixelToPageY(y) > top) y = FGraphic.PageToPixelY(static_cast<float>(top));
  const bool first = s.FDragMarker1;
  (first ? s.FMarker1Time : s.FMarker2Time) = FGraphic.PixelToWorldX(x);
  (first ? s.FMarker1Value : s.FMarker2Value) = FGraphic.PixelToWorldY(y);
  UpdateMarkerFields();
  return true;
}

void TPlotViews::PaintBox2MouseUp() {
  state_.FDragMarker1 = false;
  state_.FDragMarker2 = false;
}

}  // namespace velmora
