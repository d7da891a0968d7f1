// Label arithmetic, ticks, axes, titles, the frame and text of the plot object.
#include <algorithm>
#include <cmath>
#include <string>

#include "components/OrbUtils.h"
#include "plot/OrbGraphic.h"
#include "plot/OrbGraphicMath.h"

namespace orb {

namespace {

// Room for the major ticks of a sane axis; a broken scaling draws no more.
constexpr int32_t kMaxMajorIntervals = 37;

int32_t CodePoints(const std::string& text) {
  return static_cast<int32_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// Tick lengths as multiples of 0.004 of the plot's extent across the axis.
float TickLength(TAxis axis, TTickKind kind, float across) {
  static constexpr int32_t kX[] = {2, 4, 6};
  static constexpr int32_t kY[] = {1, 2, 4};
  const int32_t multiple = (axis == TAxis::X ? kX : kY)[static_cast<int32_t>(kind)];
  return static_cast<float>(multiple * 0.004L * across);
}

}  // namespace

float RoundTo(int32_t n, float x) {
  if (n < 0 || n > 5) n = 5;
  const Ld p = Pow10(n);
  const Ld half = x >= 0 ? 0.5L : -0.5L;
  return static_cast<float>(std::trunc(x * p + half) / p);
}

int32_t DecimalsNeeded(float x) {
  if (!std::isfinite(x)) return 0;
  float a = std::fabs(x);
  int32_t i = 6;
  while (a > 1) {
    a = static_cast<float>(a * 0.1L);
    --i;
  }
  const Ld eps = Pow10(-i);
  for (int32_t j = 0;; ++j) {
    if (std::fabs(static_cast<Ld>(x) - RoundTo(j, x)) < eps) return j;
    if (j + 1 == i) return j;
  }
}

int32_t LabelFormat(int32_t count, float low, float high) {
  const float step = static_cast<float>((static_cast<Ld>(high) - low) / std::max(count - 1, 1));
  float v = low;
  int32_t maxInt = 0, maxDec = 0;
  // One pass per value; the bound only guards against a step that does not advance.
  for (int32_t pass = 0; pass <= count; ++pass) {
    const Ld magnitude = std::fabs(static_cast<Ld>(v));
    int32_t k = 1;
    while (k < 39 && Pow10(k) <= magnitude) ++k;
    maxDec = std::max(maxDec, DecimalsNeeded(std::fabs(v)));
    if (v < 0) ++k;  // room for the sign
    maxInt = std::max(maxInt, k);
    v = static_cast<float>(static_cast<Ld>(v) + step);
    if (!(high + step * 0.5L > v)) break;
  }
  const int32_t width = maxInt + maxDec + (maxDec > 0 ? 1 : 0);
  return width * 256 + maxDec;
}

int32_t EngineeringExponent(float a, float b) {
  if (!std::isfinite(a) || !std::isfinite(b)) return 0;
  auto below = [](float v, Ld limit) { return std::fabs(static_cast<Ld>(v)) < limit; };
  auto above = [](float v, Ld limit) { return std::fabs(static_cast<Ld>(v)) > limit; };
  if (!below(a, 0.000999L) && !below(b, 0.000999L) && !above(a, 10000) && !above(b, 10000))
    return 0;
  int32_t e = 0;
  while (below(a, 0.001L) && below(b, 0.001L) && (a != 0 || b != 0)) {
    a = static_cast<float>(a * 1000.0L);
    b = static_cast<float>(b * 1000.0L);
    e -= 3;
  }
  while (!below(a, 10000) || !below(b, 10000)) {
    a = static_cast<float>(a * 0.001L);
    b = static_cast<float>(b * 0.001L);
    e += 3;
  }
  return e;
}

TTicks TOrbGraphic::MakeTicks(TAxis axis) const {
  const TAxisScale& a = axis == TAxis::X ? FXAxis : FYAxis;
  const float origin = axis == TAxis::X ? FPlotX : FPlotY;
  const float length = axis == TAxis::X ? FPlotWidth : FPlotHeight;
  const int32_t n = std::clamp(RoundSat((static_cast<Ld>(a.LastTick) - a.FirstTick) / a.Step), 0,
                               kMaxMajorIntervals);
  const int32_t sub = (a.Division >> 8) & 255;
  const int32_t medium = a.Division & 255;
  TTicks t;
  t.Intervals = n;
  for (int32_t i = 0; i <= n; ++i) {
    const float d = static_cast<float>(static_cast<Ld>(i) * a.Step);
    const float position = static_cast<float>(origin + static_cast<Ld>(d) * a.Scale);
    t.MajorValues.push_back(static_cast<float>(static_cast<Ld>(d) + a.FirstTick));
    t.MajorPositions.push_back(position);
    t.Ticks.push_back({position, TTickKind::Major});
    for (int32_t j = 1; i < n && j < sub; ++j) {
      const float p = static_cast<float>((static_cast<Ld>(j) * a.Step / sub + d) * a.Scale);
      if (!(p >= 0 && p <= length)) continue;
      const TTickKind kind = medium != 0 && j % medium == 0 ? TTickKind::Medium : TTickKind::Minor;
      t.Ticks.push_back({static_cast<float>(static_cast<Ld>(origin) + p), kind});
    }
  }
  return t;
}

void TOrbGraphic::DrawXAxis(const std::string& title) {
  SaveCanvasState();
  FCanvas->Pen.Style = TPenStyle::Solid;
  FCanvas->Pen.Width = 1;
  FCanvas->Pen.Color = clBlack;
  FCanvas->Font.Color = clBlack;
  const TTicks t = MakeTicks(TAxis::X);
  for (const TTick& tick : t.Ticks) {
    MoveTo(tick.Position, FPlotY);
    LineTo(tick.Position, FPlotY - TickLength(TAxis::X, tick.Kind, FPlotHeight));
  }
  const float right = static_cast<float>(static_cast<Ld>(FPlotX) + FPlotWidth);
  MoveTo(right, FPlotY);
  LineTo(FPlotX, FPlotY);

  const int32_t e = EngineeringExponent(FXAxis.AxisMin, FXAxis.AxisMax);
  const Ld f = Pow10(-e);
  const int32_t decimals =
      LabelFormat(t.Intervals + 1, static_cast<float>(f * t.MajorValues.front()),
                  static_cast<float>(f * t.MajorValues.back())) &
      255;
  const float h = TextHeight(FLabelFontSize);
  const Ld major = TickLength(TAxis::X, TTickKind::Major, FPlotHeight);
  const float y0 = static_cast<float>(FPlotY - static_cast<Ld>(h) - 1.2L * major);
  const float y1 = static_cast<float>(y0 - 1.2L * h);
  const float y2 = static_cast<float>(static_cast<Ld>(y0) - h);

  // Labels centred on their ticks (a negative one on its digits), at least 8 pixels apart.
  float lastEnd = 0;
  for (size_t k = 0; k < t.MajorValues.size(); ++k) {
    const float v = static_cast<float>(f * t.MajorValues[k]);
    const std::string s = FormatFloat('f', 0, decimals, v);
    const float w = TextWidth(FLabelFontSize, v < 0 ? "-" + s : s);
    const float x0 = static_cast<float>(t.MajorPositions[k] - w * 0.5L);
    if (lastEnd > x0) continue;
    DrawText(s, 0, static_cast<float>(static_cast<Ld>(x0) + FUnitsPerPixelX), y0, FLabelFontSize);
    lastEnd = static_cast<float>(static_cast<Ld>(x0) + TextWidth(FLabelFontSize, s) +
                                 8.0L * FUnitsPerPixelX);
  }

  FCanvas->Font.Color = FXTitleColor;
  DrawText(title, 0,
           static_cast<float>(right - (CodePoints(title) + 5) *
                                          static_cast<Ld>(DigitWidth(FTitleFontSize))),
           y1, FTitleFontSize);
  if (e != 0) {
    DrawText(" * 10", 0, static_cast<float>(right - 4.5L * DigitWidth(FLabelFontSize)), y1,
             FLabelFontSize);
    DrawText(std::to_string(e), 0, right, y2, FExponentFontSize);
  }
  RestoreCanvasState();
}

namespace {

// The middle between two major ticks, lowered by half a text height.
float BetweenTicks(const TTicks& t, size_t a, size_t b, float textHeight) {
  const std::vector<float>& at = t.MajorPositions;
  return static_cast<float>((static_cast<Ld>(at[a]) + at[b]) * 0.5L - 0.5L * textHeight);
}

}  // namespace

// The y axis in four steps: its line and ticks, the labels, the title beside
// or along the labels, and the labels' power of ten.
void TOrbGraphic::DrawYAxis(const std::string& title, TAxisSide side) {
  SaveCanvasState();
  FCanvas->Pen.Style = TPenStyle::Solid;
  FCanvas->Pen.Width = 1;
  FCanvas->Pen.Color = clBlack;
  FCanvas->Font.Color = clBlack;
  TYAxisLayout y;
  y.Left = side == TAxisSide::Left;
  y.AxisX = y.Left ? FPlotX : static_cast<float>(static_cast<Ld>(FPlotX) + FPlotWidth);
  const TTicks t = MakeTicks(TAxis::Y);
  DrawYAxisLine(t, y);
  DrawYLabels(t, y);
  const TYTitle placed = PlaceYTitle(title, t, y);
  FCanvas->Font.Color = FYTitleColor;
  DrawText(title, placed.Angle, placed.X, placed.Y, FTitleFontSize);
  if (y.Exponent != 0) DrawYExponent(t, y, placed);
  RestoreCanvasState();
}

void TOrbGraphic::DrawYAxisLine(const TTicks& t, const TYAxisLayout& y) {
  for (const TTick& tick : t.Ticks) {
    const Ld length = TickLength(TAxis::Y, tick.Kind, FPlotWidth);
    MoveTo(y.AxisX, tick.Position);
    LineTo(static_cast<float>(y.Left ? y.AxisX - length : y.AxisX + length), tick.Position);
  }
  MoveTo(y.AxisX, static_cast<float>(static_cast<Ld>(FPlotY) + FPlotHeight));
  LineTo(y.AxisX, FPlotY);
}

// Labels centred on their ticks: right-aligned before the left axis, padded
// after the right one, at least 8 pixels apart.
void TOrbGraphic::DrawYLabels(const TTicks& t, TYAxisLayout& y) {
  y.Exponent = EngineeringExponent(FYAxis.AxisMin, FYAxis.AxisMax);
  const Ld scale = Pow10(-y.Exponent);
  const int32_t format =
      LabelFormat(t.Intervals + 1, static_cast<float>(scale * t.MajorValues.front()),
                  static_cast<float>(scale * t.MajorValues.back()));
  y.LabelChars = (format >> 8) & 255;
  y.Decimals = format & 255;
  const float height = TextHeight(FLabelFontSize);
  const Ld major = TickLength(TAxis::Y, TTickKind::Major, FPlotWidth);
  float lastTop = 0;
  y.LastLabelX = y.AxisX;
  for (size_t k = 0; k < t.MajorValues.size(); ++k) {
    const float v = static_cast<float>(scale * t.MajorValues[k]);
    const float bottom = static_cast<float>(t.MajorPositions[k] - 0.5L * height);
    const std::string text = FormatFloat('f', y.Left ? 0 : y.LabelChars, y.Decimals, v);
    y.LastLabelX = static_cast<float>(
        y.Left ? y.AxisX - static_cast<Ld>(TextWidth(FLabelFontSize, text)) - 1.2L * major
               : y.AxisX + 1.4L * major);
    if (lastTop > bottom) continue;
    DrawText(text, 0, y.LastLabelX, bottom, FLabelFontSize);
    lastTop = static_cast<float>(static_cast<Ld>(bottom) + height + 8.0L * FUnitsPerPixelY);
  }
}

// Beside the labels at the height of the topmost interval where it fits
// within the page, else turned upwards along the axis from its bottom.
TOrbGraphic::TYTitle TOrbGraphic::PlaceYTitle(const std::string& title, const TTicks& t,
                                              const TYAxisLayout& y) {
  const float width = TextWidth(FTitleFontSize, title);
  const float height = TextExtentY(FTitleFontSize, title, 0);
  const float length = TextExtentY(FTitleFontSize, title, 90);
  const Ld digit = DigitWidth(FLabelFontSize);
  const size_t top = t.MajorPositions.size() - 1;
  TYTitle p;
  p.Height = height;
  p.TurnedWidth = static_cast<float>(height / static_cast<Ld>(FUnitsPerPixelY) * FUnitsPerPixelX);
  p.TopInterval = BetweenTicks(t, top, top > 0 ? top - 1 : top, height);
  p.Y = p.TopInterval;
  const float turnedY = static_cast<float>(static_cast<Ld>(FPlotY) + FPlotHeight - length);
  if (y.Left) {
    p.X = static_cast<float>(y.AxisX - digit * (y.LabelChars + 0.5L) - width);
    if (PageToPixelX(p.X) < 0) p.X = PixelToPageX(2);
    if (static_cast<Ld>(p.X) + width > PixelToPageX(PageToPixelX(y.AxisX) - 2)) {
      p.Angle = 90;
      p.X = static_cast<float>(y.AxisX - digit * (y.LabelChars + 3.5L));
      p.Y = turnedY;
      if (static_cast<Ld>(p.X) + p.TurnedWidth < 0) p.X = PixelToPageX(2);
    }
  } else {
    p.X = static_cast<float>(y.AxisX + digit * (y.LabelChars + 0.5L));
    if (static_cast<Ld>(p.X) + width > FPageWidth) p.X = y.LastLabelX;
    if (static_cast<Ld>(p.X) + width > FPageWidth) {
      p.Angle = 90;
      p.X = static_cast<float>(y.AxisX + digit * (y.LabelChars - 1) + p.TurnedWidth);
      p.Y = turnedY;
      if (static_cast<Ld>(p.X) + p.TurnedWidth > FPageWidth)
        p.X = static_cast<float>(static_cast<Ld>(FPageWidth) - p.TurnedWidth + PixelToPageX(2));
    }
  }
  return p;
}

// "*10" and the exponent in the interval below the title, or at the top one
// beside a turned title.
void TOrbGraphic::DrawYExponent(const TTicks& t, const TYAxisLayout& y, const TYTitle& title) {
  const Ld markWidth = TextWidth(FTitleFontSize, "*103");
  const Ld digit = DigitWidth(FLabelFontSize);
  const bool turned = title.Angle != 0;
  const size_t top = t.MajorPositions.size() - 1;
  const float markY = turned     ? title.TopInterval
                      : top >= 2 ? BetweenTicks(t, top - 1, top - 2, title.Height)
                                 : title.Y;
  Ld markX;
  if (turned && y.LabelChars < 5)
    markX = y.Left ? title.X - title.TurnedWidth - markWidth : title.X;
  else if (turned)
    markX = y.LastLabelX + digit * (y.LabelChars + 0.5L) * 0.5L - markWidth * 0.5L;
  else if (y.Left)
    markX = y.LastLabelX + digit * (y.Decimals + 0.5L) - markWidth;
  else
    markX = y.LastLabelX + digit * (y.LabelChars - y.Decimals + 0.5L);
  const std::string exponent = std::to_string(y.Exponent);
  DrawText("*10", 0, static_cast<float>(markX), markY, FLabelFontSize);
  DrawText(exponent, 0, static_cast<float>(markX + TextWidth(FLabelFontSize, "*10")),
           static_cast<float>(markY + 0.5L * TextExtentY(FLabelFontSize, exponent, 0)),
           FExponentFontSize);
}

void TOrbGraphic::DrawPlotBorder() {
  SaveCanvasState();
  FCanvas->Pen.Style = TPenStyle::Solid;
  FCanvas->Pen.Width = 2;
  FCanvas->Pen.Color = clBlack;
  // The right edge stands one pixel right of the plot area.
  const float right = static_cast<float>(static_cast<Ld>(FPlotX) + FPlotWidth + FUnitsPerPixelX);
  const float top = static_cast<float>(static_cast<Ld>(FPlotY) + FPlotHeight);
  MoveTo(FPlotX, FPlotY);
  LineTo(right, FPlotY);
  LineTo(right, top);
  LineTo(FPlotX, top);
  LineTo(FPlotX, FPlotY);
  RestoreCanvasState();
}

void TOrbGraphic::DrawText(const std::string& text, int32_t angle, float x, float y, int32_t size) {
  const TFont font = FCanvas->Font;
  const TTextAlign align = FCanvas->TextAlign;
  FCanvas->Font.Size = size;
  if (angle == 0) {
    FCanvas->TextAlign = TTextAlign::LeftBottom;
  } else {
    FCanvas->TextAlign = TTextAlign::LeftTop;
    FCanvas->Font.Escapement = angle * 10;
    // The printer gets a font of its own for the turn, sized by its resolution.
    if (FIsPrinter)
      FCanvas->Font.CellHeight =
          RoundSat(static_cast<Ld>(size) * FCanvas->DeviceCaps(TDeviceCap::LogPixelsY) * 1.25L /
                   FCanvas->ScreenPixelsPerInch());
  }
  FCanvas->TextOut(PageToPixelX(x), PageToPixelY(y), text);
  FCanvas->TextAlign = align;
  FCanvas->Font = font;
}

}  // namespace orb
