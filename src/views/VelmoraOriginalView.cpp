// Page "Signale original": the recorded input and output over time, the time
// window and working-point offsets as silver lines (the window also shaded
// where the input is no single step), and two measurement cursors
// whose interpolated values fill the cursor fields.
#include <algorithm>
#include <cstdlib>
#include <span>

#include "identification/VelmoraStepInput.h"
#include "views/VelmoraViews.h"

namespace velmora {

namespace {

using Ld = long double;

// The value of a curve at time t inside the interval from sample i - 1 to i.
Ld Interpolate(const float* time, const float* value, int32_t i, float t) {
  const Ld t0 = time[i - 1], t1 = time[i];
  // Two equal times would divide by zero; the later sample stands for both.
  if (t1 == t0) return value[i];
  return (t - t0) / (t1 - t0) * (static_cast<Ld>(value[i]) - value[i - 1]) + value[i - 1];
}

}  // namespace

bool TPlotViews::PaintOriginal() {
  TBlockState& s = state_;
  if (s.FRecTime.Count() < 2) return false;
  SetPlotLayout();
  orb::TCanvas& canvas = *FGraphic.FCanvas;
  FGraphic.ScaleX(s.FRecTime);
  FGraphic.DrawXAxis("Time/s");
  DrawWindowBand();

  const Ld yMin = std::min(s.FRecInput.GetMin(), s.FRecOutput.GetMin());
  const Ld yMax = 1.1L * std::max(s.FRecInput.GetMax(), s.FRecOutput.GetMax());
  if (s.ToolButton6Down) {
    FGraphic.SetYRange(static_cast<float>(yMin), static_cast<float>(yMax), FGraphic.FPlotHeight);
    FGraphic.FYTitleColor = orb::clBlack;
    FGraphic.DrawYAxis("In/Out", orb::TAxisSide::Left);
    canvas.Pen.Color = kInputColor;
    FGraphic.DrawCurve(s.FRecTime, s.FRecInput, 0, 0);
  } else {
    FGraphic.ScaleY(s.FRecInput);
    FGraphic.FYTitleColor = kInputColor;
    FGraphic.DrawYAxis("In", orb::TAxisSide::Left);
    canvas.Pen.Color = kInputColor;
    FGraphic.DrawCurve(s.FRecTime, s.FRecInput, 0, 0);
    FGraphic.ScaleY(s.FRecOutput);
    FGraphic.FYTitleColor = kOutputColor;
    FGraphic.DrawYAxis("Out", orb::TAxisSide::Right);
  }
  canvas.Pen.Color = kOutputColor;
  FGraphic.DrawCurve(s.FRecTime, s.FRecOutput, 0, 0);
  DrawWindowAndOffsetLines();
  FGraphic.DrawPlotBorder();
  return true;
}

// The time window as a pale band behind the curves, where the thin lines
// alone are lost in a long recording: for an input that is no single step
// (several steps, a PRBS) or in measured mode, and only where the window
// leaves part of the recording out. Pale blue prints as a light grey.
void TPlotViews::DrawWindowBand() {
  TBlockState& s = state_;
  int32_t index = 0;
  const std::span<const float> input(s.FRecInput.Data(), static_cast<size_t>(s.FRecInput.Count()));
  if (!s.MeasuredMode && IsSingleStep(input, index)) return;
  const Ld start = s.tStartEdit.GetValue(), end = s.tEndEdit.GetValue();
  if (start <= s.FRecTime.GetMin() && end >= s.FRecTime.GetMax()) return;
  const Ld left = FGraphic.FPlotX, right = left + FGraphic.FPlotWidth;
  const Ld from = std::max<Ld>(left, FGraphic.WorldToPageX(static_cast<float>(start)));
  const Ld to = std::min<Ld>(right, FGraphic.WorldToPageX(static_cast<float>(end)));
  if (!(from < to)) return;
  orb::TCanvas& canvas = *FGraphic.FCanvas;
  const orb::TBrush paper = canvas.Brush;
  canvas.Brush.Color = kWindowBand;
  const auto bottom = static_cast<float>(FGraphic.FPlotY);
  const auto top = static_cast<float>(FGraphic.FPlotY + static_cast<Ld>(FGraphic.FPlotHeight));
  canvas.FillRect({FGraphic.PageToPixelX(static_cast<float>(from)), FGraphic.PageToPixelY(top),
                   FGraphic.PageToPixelX(static_cast<float>(to)), FGraphic.PageToPixelY(bottom)});
  canvas.Brush = paper;
}

// The time window first, then the offsets, on the y scaling in force: the
// common one, or with separate ordinates the output's.
void TPlotViews::DrawWindowAndOffsetLines() {
  const Ld left = FGraphic.FPlotX, right = left + FGraphic.FPlotWidth;
  const Ld bottom = FGraphic.FPlotY, top = bottom + FGraphic.FPlotHeight;
  for (orb::TRealEdit* field : {&state_.tStartEdit, &state_.tEndEdit}) {
    const float x = FGraphic.WorldToPageX(static_cast<float>(field->GetValue()));
    if (left <= x && x <= right) {
      FGraphic.MoveTo(x, FGraphic.FPlotY);
      FGraphic.ColorLineTo(1, kSilver, x, static_cast<float>(top));
    }
  }
  for (orb::TRealEdit* field : {&state_.InOffsetEdit, &state_.OutOffsetEdit}) {
    const float y = FGraphic.WorldToPageY(static_cast<float>(field->GetValue()));
    if (bottom <= y && y <= top) {
      FGraphic.MoveTo(FGraphic.FPlotX, y);
      FGraphic.ColorLineTo(1, kSilver, static_cast<float>(right), y);
    }
  }
}

// The time at the end of the time axis. The way back from the page can round
// one step past the axis's own end; a recording that ends there would then
// leave a cursor at the end outside it, reading 0.
float TPlotViews::AxisEndTime() const {
  const auto right = static_cast<float>(static_cast<Ld>(FGraphic.FPlotX) + FGraphic.FPlotWidth);
  return std::min(FGraphic.PageToWorldX(right), FGraphic.FXAxis.AxisMax);
}

// A cursor beyond the end of the time axis comes back to its end; there is no
// such correction at the start.
void TPlotViews::CorrectCursors() {
  const Ld right = static_cast<Ld>(FGraphic.FPlotX) + FGraphic.FPlotWidth;
  for (float* time : {&state_.FCursor1Time, &state_.FCursor2Time})
    if (FGraphic.WorldToPageX(*time) > right) *time = AxisEndTime();
}

void TPlotViews::DrawCursorLines(bool printing) {
  const orb::TColor paper = printing ? orb::clWhite : 0;
  VerticalLine(state_.FCursor1Time, kCursor1Pen ^ paper);
  VerticalLine(state_.FCursor2Time, kCursor2Pen ^ paper);
}

void TPlotViews::UpdateCursorFields() {
  TBlockState& s = state_;
  const float end = AxisEndTime();
  auto limited = [end](float t) { return t < 0 ? 0.0f : (t > end ? end : t); };
  const float t1 = limited(s.FCursor1Time), t2 = limited(s.FCursor2Time);

  Ld in1 = 0, out1 = 0, in2 = 0, out2 = 0;
  const int32_t n = std::min({s.FRecTime.Count(), s.FRecInput.Count(), s.FRecOutput.Count()});
  const float* time = s.FRecTime.Data();
  const float* input = s.FRecInput.Data();
  const float* output = s.FRecOutput.Data();
  // A later matching interval overwrites an earlier one.
  for (int32_t i = 1; i < n; ++i) {
    const float t0 = time[i - 1], t1End = time[i];
    if (t0 <= t1 && t1 <= t1End) {
      in1 = Interpolate(time, input, i, t1);
      out1 = Interpolate(time, output, i, t1);
    }
    if (t0 <= t2 && t2 <= t1End) {
      in2 = Interpolate(time, input, i, t2);
      out2 = Interpolate(time, output, i, t2);
    }
  }
  s.t1CursorEdit.SetValue(t1);
  s.In1CursorEdit.SetValue(in1);
  s.Out1CursorEdit.SetValue(out1);
  s.t2CursorEdit.SetValue(t2);
  s.In2CursorEdit.SetValue(in2);
  s.Out2CursorEdit.SetValue(out2);
  s.dtCursorEdit.SetValue(static_cast<Ld>(t2) - t1);
}

std::optional<TClientPoint> TPlotViews::PaintBox1MouseDown(TMouseButton button, int32_t x,
                                                           const orb::TRect& box) {
  TBlockState& s = state_;
  if (!s.ToolButton11Down || button != TMouseButton::Left || s.FRecTime.Count() < 2) return {};
  if (!TargetForMouse(1, box)) return {};
  // No hit distance: a press anywhere takes the nearer cursor, a tie cursor 2.
  const int64_t d1 = std::llabs(static_cast<int64_t>(FGraphic.WorldToPixelX(s.FCursor1Time)) - x);
  const int64_t d2 = std::llabs(static_cast<int64_t>(FGraphic.WorldToPixelX(s.FCursor2Time)) - x);
  const bool first = d1 < d2;
  s.FDragCursor1 = first;
  s.FDragCursor2 = !first;
  const float time = first ? s.FCursor1Time : s.FCursor2Time;
  const auto middle = static_cast<float>(FGraphic.FPlotY + 0.5L * FGraphic.FPlotHeight);
  return TClientPoint{FGraphic.WorldToPixelX(time), FGraphic.PageToPixelY(middle)};
}

bool TPlotViews::PaintBox1MouseMove(int32_t x, const orb::TRect& box) {
  TBlockState& s = state_;
  if (!(s.FDragCursor1 || s.FDragCursor2) || s.FRecTime.Count() < 2) return false;
  if (!TargetForMouse(1, box)) return false;
  const Ld left = FGraphic.FPlotX, right = left + FGraphic.FPlotWidth;
  if (FGraphic.PixelToPageX(x) < left) x = FGraphic.PageToPixelX(FGraphic.FPlotX);
  if (FGraphic.PixelToPageX(x) > right) x = FGraphic.PageToPixelX(static_cast<float>(right));
  (s.FDragCursor1 ? s.FCursor1Time : s.FCursor2Time) =
      std::min(FGraphic.PixelToWorldX(x), AxisEndTime());
  UpdateCursorFields();
  return true;
}

void TPlotViews::PaintBox1MouseUp() {
  state_.FDragCursor1 = false;
  state_.FDragCursor2 = false;
}

}  // namespace velmora
