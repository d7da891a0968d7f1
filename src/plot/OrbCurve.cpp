// Curves of the plot object: solid, dashed, and solid through a per-column
// reduction when there are many more samples than pixels.
#include <algorithm>
#include <cmath>

#include "plot/OrbGraphic.h"
#include "plot/OrbGraphicMath.h"

namespace orb {

namespace {

// A solid curve is reduced once it has more than this many samples per pixel column.
constexpr int32_t kReduceAbovePerColumn = 4;

}  // namespace

void TOrbGraphic::DrawCurve(const TSingleList& xList, const TSingleList& yList, int32_t first,
                            int32_t last) {
  if (first == 0 && last == 0) last = xList.Count() - 1;
  if (xList.Count() < 2 || yList.Count() < 2) return;
  // Both lists are read at the same index, so stay inside the shorter one.
  first = std::max(first, 0);
  last = std::min(last, std::min(xList.Count(), yList.Count()) - 1);
  if (first > last) return;
  SetClipArea(FPlotX, FPlotY, static_cast<float>(static_cast<Ld>(FPlotX) + FPlotWidth),
              static_cast<float>(static_cast<Ld>(FPlotY) + FPlotHeight));
  const int32_t columns = std::max(
      PageToPixelX(static_cast<float>(static_cast<Ld>(FPlotX) + FPlotWidth)) - PageToPixelX(FPlotX),
      1);
  if (FLineStyle == static_cast<uint8_t>(TLineStyle::Dashed))
    DrawDashed(xList.Data(), yList.Data(), first, last);
  else if (static_cast<int64_t>(last) - first >
           static_cast<int64_t>(kReduceAbovePerColumn) * columns)
    DrawReduced(xList.Data(), yList.Data(), first, last);
  else
    DrawSolid(xList.Data(), yList.Data(), first, last);
  SetClipArea(0, 0, FPageWidth, FPageHeight);
}

void TOrbGraphic::DrawCurve(const TSingleList& xList, const TSingleList& yList, TColor color,
                            TLineStyle style) {
  FCanvas->Pen.Color = color;
  FCanvas->Pen.Style = TPenStyle::Solid;
  FLineStyle = static_cast<uint8_t>(style);
  DrawCurve(xList, yList, 0, 0);
  FLineStyle = 0;
}

TOrbGraphic::TPagePoint TOrbGraphic::CurvePoint(const float* xs, const float* ys, int32_t i) const {
  return {static_cast<float>((static_cast<Ld>(xs[i]) - FXAxis.AxisMin) * FXAxis.Scale + FPlotX),
          static_cast<float>((static_cast<Ld>(ys[i]) - FYAxis.AxisMin) * FYAxis.Scale + FPlotY)};
}

void TOrbGraphic::DrawSolid(const float* xs, const float* ys, int32_t first, int32_t last) {
  const TPagePoint start = CurvePoint(xs, ys, first);
  MoveTo(start.X, start.Y);
  for (int32_t i = first + 1; i <= last; ++i) {
    const TPagePoint p = CurvePoint(xs, ys, i);
    LineTo(p.X, p.Y);
  }
}

// Consecutive samples that fall into one pixel column draw vertical segments
// there, which together cover the column from their lowest to their highest
// pixel. Each run is so drawn as first -> min -> max -> last, or with a wide
// pen as min -> max alone: the same pixels, entered and left by the same
// segments as one line per sample.
void TOrbGraphic::DrawReduced(const float* xs, const float* ys, int32_t first, int32_t last) {
  const TPagePoint start = CurvePoint(xs, ys, first);
  TPixel pen = PageToPixel(start.X, start.Y);
  FPenX = pen.X;
  FPenY = pen.Y;
  int32_t column = pen.X, entry = pen.Y, low = pen.Y, high = pen.Y, exit = pen.Y;
  // A wide pen's round ends make the one segment cover what the three cover; a
  // thin pen leaves out the last pixel of each segment, so it draws the three.
  const bool wide = FCanvas->Pen.Width > 1;
  auto flush = [&] {
    if (wide && high > low) {
      FPenY = low;
      LineToPixel({column, high});
      FPenY = exit;
      return;
    }
    if (low < entry) LineToPixel({column, low});
    if (high > low) LineToPixel({column, high});
    if (exit != high) LineToPixel({column, exit});
  };
  // The samples are mapped a block at a time before they are reduced: the
  // mapping of one sample does not wait for the reduction of the one before,
  // so the extended-precision arithmetic of many samples overlaps.
  constexpr int32_t kBlock = 256;
  TPixel block[kBlock];
  for (int32_t start = first + 1, count = 0; start <= last; start += count) {
    count = std::min(kBlock, last - start + 1);
    for (int32_t k = 0; k < count; ++k) {
      const TPagePoint p = CurvePoint(xs, ys, start + k);
      block[k] = PageToPixel(p.X, p.Y);
    }
    for (int32_t k = 0; k < count; ++k) {
      const TPixel q = block[k];
      if (q.X == column) {
        low = std::min(low, q.Y);
        high = std::max(high, q.Y);
        exit = q.Y;
        continue;
      }
      flush();
      LineToPixel(q);
      column = q.X;
      entry = low = high = exit = q.Y;
    }
  }
  flush();
}

// Dashes and gaps of 10 pixels; the pattern runs on across the samples.
void TOrbGraphic::DrawDashed(const float* xs, const float* ys, int32_t first, int32_t last) {
  const Ld dash = 10.0L * FUnitsPerPixelX;
  const Ld gap = 10.0L * FUnitsPerPixelX;
  // Points are limited as the device limits them, so that a wild sample cannot
  // cost a dash for every ten pixels of an astronomic distance.
  auto limited = [this](TPagePoint p) {
    return TPagePoint{LimitTo(p.X, FClampX), LimitTo(p.Y, FClampY)};
  };
  bool drawing = true;
  Ld remaining = dash;
  TPagePoint c = limited(CurvePoint(xs, ys, first));
  MoveTo(c.X, c.Y);
  for (int32_t i = first + 1; i <= last; ++i) {
    const TPagePoint p = limited(CurvePoint(xs, ys, i));
    for (;;) {
      const Ld dx = static_cast<Ld>(p.X) - c.X, dy = static_cast<Ld>(p.Y) - c.Y;
      const Ld d = std::sqrt(dx * dx + dy * dy);
      if (d <= remaining) {
        drawing ? LineTo(p.X, p.Y) : MoveTo(p.X, p.Y);
        remaining -= d;
        c = p;
        break;
      }
      c = {static_cast<float>(c.X + dx * remaining / d),
           static_cast<float>(c.Y + dy * remaining / d)};
      drawing ? LineTo(c.X, c.Y) : MoveTo(c.X, c.Y);
      drawing = !drawing;
      remaining = drawing ? dash : gap;
    }
  }
}

}  // namespace orb
