// Device and page set-up, mappings, text measurement, automatic scaling and
// clipped lines of the plot object.
#include "plot/OrbGraphic.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "plot/OrbGraphicMath.h"

namespace orb {

namespace {

constexpr int32_t kPixelLimit = 2147483647;

// The degenerate-range rule of the scalings: a range of zero is widened.
void WidenDegenerate(TAxisScale& a) {
  if (std::fabs(static_cast<Ld>(a.DataMax) - a.DataMin) >= 1e-15L) return;
  if (std::fabs(static_cast<Ld>(a.DataMin)) < 1e-30L) {
    a.DataMin = -1;
    a.DataMax = 1;
  } else if (a.DataMin > 0) {
    a.DataMin = static_cast<float>(a.DataMin * 0.95L);
    a.DataMax = static_cast<float>(a.DataMax * 1.05L);
  } else {
    a.DataMax = static_cast<float>(a.DataMax * 0.95L);
    a.DataMin = static_cast<float>(a.DataMin * 1.05L);
  }
}

// Subdivisions and medium interval per step factor 1, 2, 5, 10 and k = 0..3.
struct TDivisionRow {
  int32_t Factor;
  int32_t Sub[4];
  int32_t Medium[4];
};
constexpr TDivisionRow kDivisions[] = {
    {1, {1, 2, 5, 10}, {0, 1, 0, 5}},
    {2, {1, 2, 4, 10}, {0, 1, 2, 5}},
    {5, {1, 5, 10, 10}, {0, 0, 2, 2}},
    {10, {1, 2, 5, 10}, {0, 1, 0, 5}},
};

}  // namespace

TOrbGraphic::TOrbGraphic(TCanvas& canvas, const TRect& rect) : FCanvas(&canvas) {
  SetCanvas(canvas, rect, 1.0f, 1.0f);
  FLandscapeShape = true;
}

void TOrbGraphic::SetCanvas(TCanvas& canvas, const TRect& rect, float pageWidth, float pageHeight) {
  FCanvas = &canvas;
  FIsPrinter = canvas.IsPrinter();
  FCanvas->Font.Name = "Arial";
  SetDevice(rect, pageWidth, pageHeight);
}

void TOrbGraphic::SetDevice(const TRect& rect, float pageWidth, float pageHeight) {
  int32_t width = rect.Right - rect.Left;
  int32_t height = rect.Bottom - rect.Top;
  if (FIsPrinter) {
    width = FCanvas->DeviceCaps(TDeviceCap::HorzRes);
    height = FCanvas->DeviceCaps(TDeviceCap::VertRes);
    if (FLandscapeShape && height > width) {
      // The full page width with the proportions of the page turned to landscape.
      const Ld aspectX = std::max(FCanvas->DeviceCaps(TDeviceCap::AspectX), 1);
      const Ld aspectY = std::max(FCanvas->DeviceCaps(TDeviceCap::AspectY), 1);
      height = RoundSat(aspectX * width * width / (aspectY * height));
    }
  }
  FDeviceWidth = std::max(width, 1);
  FDeviceHeight = std::max(height, 1);
  FPageWidth = pageWidth;
  FPageHeight = pageHeight;
  FPixelsPerUnitX = static_cast<float>(static_cast<Ld>(FDeviceWidth) / FPageWidth);
  FPixelsPerUnitY = static_cast<float>(static_cast<Ld>(FDeviceHeight) / FPageHeight);
  FUnitsPerPixelX = static_cast<float>(1.0L / FPixelsPerUnitX);
  FUnitsPerPixelY = static_cast<float>(1.0L / FPixelsPerUnitY);
  FClampX = static_cast<float>(20.0L * FPageWidth);
  FClampY = static_cast<float>(20.0L * FPageHeight);
  SetClipArea(0, 0, FPageWidth, FPageHeight);
}

void TOrbGraphic::SetClipArea(float x1, float y1, float x2, float y2) {
  auto fit = [](int32_t v, int32_t high) { return std::min(std::max(v, 0), high); };
  FClipLeft = fit(PageToPixelX(x1), FDeviceWidth);
  FClipRight = fit(PageToPixelX(x2), FDeviceWidth);
  FClipTop = fit(PageToPixelY(y2), FDeviceHeight);
  FClipBottom = fit(PageToPixelY(y1), FDeviceHeight);
}

void TOrbGraphic::SetPlotArea(bool autoFont, float x, float y, float width, float height) {
  FPlotX = x;
  FPlotY = y;
  FPlotWidth = width;
  FPlotHeight = height;
  if (FUseMinFontSize) FFontFloor = FMinFontSize;
  if (!autoFont) return;
  const Ld w20 = TextWidth(20, "1234567890");
  if (!(w20 > 0)) return;
  // Ten digits fill 1/7 (labels), 1/8.5 (exponents) and 1/6.5 (titles) of the plot width.
  auto size = [&](Ld factor) { return std::max(RoundSat(width * factor / w20), FFontFloor); };
  FLabelFontSize = size(2.857142857142857L);
  FExponentFontSize = size(2.3529411764705883L);
  FTitleFontSize = size(3.076923076923077L);
}

void TOrbGraphic::GetPlotArea(float& x, float& y, float& width, float& height) const {
  x = FPlotX;
  y = FPlotY;
  width = FPlotWidth;
  height = FPlotHeight;
}

void TOrbGraphic::SetMinFontSize(int32_t size) {
  FMinFontSize = size;
  FUseMinFontSize = true;
}

void TOrbGraphic::SaveCanvasState() {
  FStateCanvas = FCanvas->State();
}

void TOrbGraphic::RestoreCanvasState() {
  FCanvas->SetState(FStateCanvas);
}

float TOrbGraphic::WorldToPageX(float w) const {
  return static_cast<float>((static_cast<Ld>(w) - FXAxis.AxisMin) * FXAxis.Scale + FPlotX);
}

float TOrbGraphic::WorldToPageY(float w) const {
  return static_cast<float>((static_cast<Ld>(w) - FYAxis.AxisMin) * FYAxis.Scale + FPlotY);
}

float TOrbGraphic::PageToWorldX(float p) const {
  return static_cast<float>((static_cast<Ld>(p) - FPlotX) / FXAxis.Scale + FXAxis.AxisMin);
}

float TOrbGraphic::PageToWorldY(float p) const {
  return static_cast<float>((static_cast<Ld>(p) - FPlotY) / FYAxis.Scale + FYAxis.AxisMin);
}

int32_t TOrbGraphic::WorldToPixelX(float w) const {
  return RoundSat(static_cast<Ld>(WorldToPageX(w)) * FPixelsPerUnitX);
}

int32_t TOrbGraphic::WorldToPixelY(float w) const {
  const Ld v = static_cast<Ld>(WorldToPageY(w)) * FPixelsPerUnitY;
  const Ld fromTop = FDeviceHeight - v;
  if (!(fromTop >= -kPixelLimit)) return -kPixelLimit;
  if (fromTop > kPixelLimit) return kPixelLimit;
  return static_cast<int32_t>(FDeviceHeight - RoundLd(v));
}

float TOrbGraphic::PixelToPageX(int32_t i) const {
  return static_cast<float>(static_cast<Ld>(i) / FPixelsPerUnitX);
}

float TOrbGraphic::PixelToPageY(int32_t i) const {
  return static_cast<float>((static_cast<Ld>(FDeviceHeight) - i) / FPixelsPerUnitY);
}

float TOrbGraphic::PixelToWorldX(int32_t i) const {
  return PageToWorldX(PixelToPageX(i));
}

float TOrbGraphic::PixelToWorldY(int32_t i) const {
  return PageToWorldY(PixelToPageY(i));
}

TSize TOrbGraphic::ExtentAt(int32_t size, const std::string& text) {
  const int32_t previous = FCanvas->Font.Size;
  FCanvas->Font.Size = size;
  const TSize extent = FCanvas->TextExtent(text);
  FCanvas->Font.Size = previous;
  return extent;
}

float TOrbGraphic::TextWidth(int32_t size, const std::string& text) {
  return static_cast<float>(static_cast<Ld>(ExtentAt(size, text).cx) * FUnitsPerPixelX);
}

float TOrbGraphic::TextExtentY(int32_t size, const std::string& text, int32_t angle) {
  const TSize extent = ExtentAt(size, text);
  return static_cast<float>(static_cast<Ld>(angle == 0 ? extent.cy : extent.cx) * FUnitsPerPixelY);
}

float TOrbGraphic::DigitWidth(int32_t size) {
  return static_cast<float>(TextWidth(size, "1234567890") * 0.1L);
}

float TOrbGraphic::TextHeight(int32_t size) {
  const int32_t previous = FCanvas->Font.Size;
  FCanvas->Font.Size = size;
  const int32_t height = FCanvas->TextMetrics().Height;
  FCanvas->Font.Size = previous;
  return static_cast<float>(static_cast<Ld>(height) * FUnitsPerPixelY);
}

void TOrbGraphic::MoveTo(float x, float y) {
  const TPixel p = PageToPixel(x, y);
  FPenX = p.X;
  FPenY = p.Y;
}

void TOrbGraphic::LineTo(float x, float y) {
  LineToPixel(PageToPixel(x, y));
}

void TOrbGraphic::LineToPixel(TPixel end) {
  int32_t x1 = FPenX, y1 = FPenY, x2 = end.X, y2 = end.Y;
  if (ClipLine(x1, y1, x2, y2)) {
    FCanvas->MoveTo(x1, y1);
    FCanvas->LineTo(x2, y2);
  }
  FPenX = end.X;
  FPenY = end.Y;
}

void TOrbGraphic::ColorLineTo(int32_t width, TColor color, float x, float y) {
  SaveCanvasState();
  FCanvas->Pen.Style = TPenStyle::Solid;
  FCanvas->Pen.Width = width;
  FCanvas->Pen.Color = color;
  LineTo(x, y);
  RestoreCanvasState();
}

int32_t TOrbGraphic::OutCode(int32_t x, int32_t y) const {
  int32_t code = 0;
  if (y > FClipBottom)
    code = 8;
  else if (y < FClipTop)
    code = 4;
  if (x > FClipRight)
    code += 2;
  else if (x < FClipLeft)
    code += 1;
  return code;
}

bool TOrbGraphic::ClipLine(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) const {
  int32_t code1 = OutCode(x1, y1);
  int32_t code2 = OutCode(x2, y2);
  for (;;) {
    if ((code1 | code2) == 0) return true;
    if ((code1 & code2) != 0) return false;
    const int32_t code = code1 != 0 ? code1 : code2;
    // Differences in extended precision: pixel values may lie far apart.
    const Ld dx = static_cast<Ld>(x2) - x1, dy = static_cast<Ld>(y2) - y1;
    int32_t x, y;
    if (code & 3) {
      x = (code & 1) ? FClipLeft : FClipRight;
      y = static_cast<int32_t>(std::trunc(dy / dx * (static_cast<Ld>(x) - x1) + y1));
    } else {
      y = (code & 4) ? FClipTop : FClipBottom;
      x = static_cast<int32_t>(std::trunc(dx / dy * (static_cast<Ld>(y) - y1) + x1));
    }
    if (code == code1) {
      x1 = x;
      y1 = y;
      code1 = OutCode(x1, y1);
    } else {
      x2 = x;
      y2 = y;
      code2 = OutCode(x2, y2);
    }
  }
}

void TOrbGraphic::ScaleX(const TSingleList& list) {
  ScaleFromList(TAxis::X, list);
}

void TOrbGraphic::ScaleY(const TSingleList& list) {
  ScaleFromList(TAxis::Y, list);
}

void TOrbGraphic::SetYRange(float yMin, float yMax, float axisHeight) {
  const float x = FPlotX, y = FPlotY, width = FPlotWidth, height = FPlotHeight;
  FPlotHeight = axisHeight;
  const float values[2] = {yMin, yMax};
  ScaleFromValues(TAxis::Y, values, 2);
  FPlotX = x;
  FPlotY = y;
  FPlotWidth = width;
  FPlotHeight = height;
}

void TOrbGraphic::ScaleFromList(TAxis axis, const TSingleList& list) {
  TAxisScale& a = axis == TAxis::X ? FXAxis : FYAxis;
  a.DataMin = static_cast<float>(list.GetMin());
  a.DataMax = static_cast<float>(list.GetMax());
  WidenDegenerate(a);
  NiceScale(axis, a);
}

void TOrbGraphic::ScaleFromValues(TAxis axis, const float* values, int32_t count) {
  TAxisScale& a = axis == TAxis::X ? FXAxis : FYAxis;
  a.DataMin = TSingleList::kMinStart;
  a.DataMax = TSingleList::kMaxStart;
  for (int32_t i = 0; i < count; ++i) {
    if (values[i] < a.DataMin) a.DataMin = values[i];
    if (values[i] > a.DataMax) a.DataMax = values[i];
  }
  WidenDegenerate(a);
  NiceScale(axis, a);
}

namespace {

// Makes the data range scalable and returns its width: a range that cannot be
// scaled (an overflowed or undefined value) is shown as -1..1, reversed limits
// are swapped, and a range narrower than 1e-30 is widened by 5 % on each side
// (about 0: to +-1e-29).
Ld ScalableRange(TAxisScale& a) {
  if (!std::isfinite(a.DataMin) || !std::isfinite(a.DataMax)) {
    a.DataMin = -1;
    a.DataMax = 1;
  }
  if (a.DataMin > a.DataMax) std::swap(a.DataMin, a.DataMax);
  const Ld range = static_cast<Ld>(a.DataMax) - a.DataMin;
  if (range >= 1e-30L) return range;
  if (a.DataMin > 1e-30L) {
    a.DataMin = static_cast<float>(a.DataMin * 0.95L);
    a.DataMax = static_cast<float>(a.DataMax * 1.05L);
  } else if (a.DataMin < -1e-30L) {
    a.DataMin = static_cast<float>(a.DataMin * 1.05L);
    a.DataMax = static_cast<float>(a.DataMax * 0.95L);
  } else {
    a.DataMin = -1e-29f;
    a.DataMax = 1e-29f;
  }
  return static_cast<Ld>(a.DataMax) - a.DataMin;
}

// 1 for a range above zero, -1 for one below it, 0 for one that reaches across.
int32_t SideOfZero(const TAxisScale& a) {
  if (a.DataMin >= 0 && a.DataMax > 0) return 1;
  if (a.DataMin < 0 && a.DataMax <= 0) return -1;
  return 0;
}

// The significant digits the labels need and the matching tolerance
// 10^-digits: a small range far from zero needs more than three.
struct TLabelPrecision {
  int32_t Digits = 3;
  float Tolerance = 0.001f;
};

TLabelPrecision LabelPrecision(const TAxisScale& a, Ld range, int32_t side) {
  TLabelPrecision p;
  if (side == 0) return p;
  const Ld relative = 0.5L * std::fabs(range / (static_cast<Ld>(a.DataMax) + a.DataMin));
  while (10.0L * p.Tolerance >= relative && p.Digits < 6) {
    ++p.Digits;
    p.Tolerance = static_cast<float>(p.Tolerance * 0.1L);
  }
  return p;
}

// The power of ten at or below a positive step.
Ld DecadeOf(Ld step) {
  return Pow10(static_cast<int32_t>(std::trunc(std::log10(step) + 1000.0L)) - 1000);
}

// The first row whose factor reaches the step in units of its decade.
const TDivisionRow& DivisionFor(Ld stepInDecade) {
  for (const TDivisionRow& row : kDivisions)
    if (row.Factor >= stepInDecade) return row;
  return kDivisions[3];
}

// The first and last major tick: multiples of the step that enclose the data,
// within the tolerance.
void PlaceTicks(TAxisScale& a, int32_t side, float tolerance) {
  const Ld offset = side == 1 ? tolerance : tolerance - 1.0L;
  a.FirstTick =
      static_cast<float>(std::trunc(a.DataMin / static_cast<Ld>(a.Step) + offset) * a.Step);
  a.LastTick = static_cast<float>(
      std::trunc((static_cast<Ld>(a.DataMax) - a.FirstTick) / a.Step + 1.0L - 0.1L * tolerance) *
          a.Step +
      a.FirstTick);
  a.AxisMin = a.FirstTick;
  a.AxisMax = a.LastTick;
}

// The finest subdivision of the row whose minor ticks keep leastGap apart,
// in the packed form of TAxisScale::Division.
int32_t Subdivision(const TDivisionRow& row, Ld majorGap, Ld leastGap) {
  int32_t k = 3;
  while (k > 0 && !(majorGap >= leastGap * row.Sub[k])) --k;
  return row.Sub[k] * 256 + row.Medium[k];
}

}  // namespace

int32_t TOrbGraphic::MajorIntervals(TAxis axis, int32_t digits, int32_t side) {
  int32_t intervals;
  if (axis == TAxis::X) {
    intervals = std::min(
        RoundSat(FPlotWidth / (static_cast<Ld>(DigitWidth(FLabelFontSize)) * (digits + 2))),
        FMaxIntervalsX);
  } else {
    intervals =
        std::min(RoundSat(FPlotHeight / (3.0L * TextHeight(FLabelFontSize))), FMaxIntervalsY);
  }
  return std::max(intervals, side == 0 ? 2 : 1);
}

void TOrbGraphic::NiceScale(TAxis axis, TAxisScale& a) {
  const Ld range = ScalableRange(a);
  const int32_t side = SideOfZero(a);
  const TLabelPrecision precision = LabelPrecision(a, range, side);
  const Ld rawStep = range / MajorIntervals(axis, precision.Digits, side);
  const Ld decade = DecadeOf(rawStep);
  const TDivisionRow& row = DivisionFor(rawStep / decade - 10.0L * precision.Tolerance);
  a.Step = static_cast<float>(row.Factor * decade);
  PlaceTicks(a, side, precision.Tolerance);
  const float length = axis == TAxis::X ? FPlotWidth : FPlotHeight;
  a.Scale = static_cast<float>(length / (static_cast<Ld>(a.AxisMax) - a.AxisMin));
  // Minor ticks at least 8 (x) or 5 (y) pixels apart.
  const Ld leastGap =
      axis == TAxis::X ? 8.0L * FUnitsPerPixelX : 5.0L * static_cast<Ld>(FUnitsPerPixelY);
  a.Division = Subdivision(row, static_cast<Ld>(a.Step) * a.Scale, leastGap);
}

}  // namespace orb
