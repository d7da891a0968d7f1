#include "views/VelmoraControllerView.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "plot/OrbGraphic.h"
#include "views/VelmoraViews.h"

namespace velmora {

namespace {

constexpr std::array<orb::TColor, 8> kCurveColors{0xC04000, 0x0000C0, 0x008000, 0x0080FF,
                                                  0x800080, 0x808000, 0x404040, 0xFF00FF};

orb::TSingleList ListOf(const std::vector<double>& values) {
  orb::TSingleList list;
  list.Reserve(static_cast<int32_t>(values.size()));
  for (double v : values) list.Add(v);
  return list;
}

struct TRange {
  float Min = 0, Max = 1;  // the setpoint and its start are always in view
};

TRange Range(std::span<const TLoopCurve> curves) {
  TRange r;
  for (const TLoopCurve& c : curves) {
    if (!c.Stable) continue;
    const auto [lo, hi] = std::minmax_element(c.Response->Output.begin(), c.Response->Output.end());
    r.Min = std::min(r.Min, static_cast<float>(*lo));
    r.Max = std::max(r.Max, static_cast<float>(*hi));
  }
  return r;
}

// The last time the curve was more than 1 % of the setpoint step away from
// its final value.
double RestTime(const TLoopResponse& r) {
  const double final = r.Output.back();
  for (size_t i = r.Output.size(); i-- > 0;)
    if (std::fabs(r.Output[i] - final) > 0.01) return r.Time[i];
  return 0;
}

// Horizons differ from rule to rule, and a slow loop's is long: the axis ends a
// quarter after the last stable curve has come to rest and its load step came,
// and shows every curve whole when none is stable.
float EndTime(std::span<const TLoopCurve> curves) {
  double longest = 0, rest = 0;
  bool stable = false;
  for (const TLoopCurve& c : curves) {
    longest = std::max(longest, c.Response->Time.back());
    if (!c.Stable) continue;
    stable = true;
    rest = std::max({rest, RestTime(*c.Response), c.Response->LoadStart});
  }
  return static_cast<float>(stable ? std::min(longest, 1.25 * rest) : longest);
}

// The setpoint, dashed across the plot.
void DrawSetpoint(orb::TOrbGraphic& g, float end) {
  orb::TSingleList t, y;
  t.Add(0);
  t.Add(end);
  y.Add(1);
  y.Add(1);
  g.FCanvas->Pen.Width = 1;
  g.DrawCurve(t, y, kSilver, orb::TLineStyle::Dashed);
}

// One entry per curve from the top of the plot down, right of the plot.
// The font shrinks down to 6 points so that every entry fits beside the plot.
void DrawLegend(orb::TOrbGraphic& g, std::span<const TLoopCurve> curves) {
  int32_t size = g.FLabelFontSize;
  const auto count = static_cast<float>(curves.size());
  while (size > 6 && count * g.TextHeight(size) * 1.2f > g.FPlotHeight) --size;
  const float step = g.TextHeight(size) * 1.2f;
  const float x = g.FPlotX + g.FPlotWidth + 0.02f;
  float y = g.FPlotY + g.FPlotHeight;
  for (size_t i = 0; i < curves.size(); ++i, y -= step) {
    const float middle = y - step / 2;
    g.MoveTo(x, middle);
    g.ColorLineTo(2, LoopCurveColor(i), x + 0.04f, middle);
    g.DrawText(curves[i].Label, 0, x + 0.05f, y - step, size);
  }
}

// The y axis over the stable curves' u until the plot's end, 0 always in view.
TRange InputRange(std::span<const TLoopCurve> curves, float end) {
  TRange r{0, 0};
  for (const TLoopCurve& c : curves) {
    if (!c.Stable) continue;
    for (size_t i = 0; i < c.Response->Input.size() && c.Response->Time[i] <= end; ++i) {
      r.Min = std::min(r.Min, static_cast<float>(c.Response->Input[i]));
      r.Max = std::max(r.Max, static_cast<float>(c.Response->Input[i]));
    }
  }
  if (r.Max <= r.Min) r.Max = r.Min + 1;
  return r;
}

void DrawCurves(orb::TOrbGraphic& g, std::span<const TLoopCurve> curves,
                std::vector<double> TLoopResponse::*values) {
  g.FCanvas->Pen.Width = 2;
  for (size_t i = 0; i < curves.size(); ++i)
    g.DrawCurve(ListOf(curves[i].Response->Time), ListOf((*curves[i].Response).*values),
                LoopCurveColor(i), orb::TLineStyle::Solid);
  g.DrawPlotBorder();
}

// u(t) in its own plot below y(t), on the same time axis.
void DrawInputPlot(orb::TOrbGraphic& g, std::span<const TLoopCurve> curves, float end) {
  g.SetPlotArea(true, 0.1f, 0.12f, 0.64f, 0.25f);
  const float times[2] = {0, end};
  g.ScaleFromValues(orb::TAxis::X, times, 2);
  g.DrawXAxis("Time/s");
  const TRange range = InputRange(curves, end);
  const float margin = (range.Max - range.Min) * 0.05f;
  g.SetYRange(range.Min - margin, range.Max + margin, g.FPlotHeight);
  g.DrawYAxis("u", orb::TAxisSide::Left);
  DrawCurves(g, curves, &TLoopResponse::Input);
}

}  // namespace

std::vector<TLoopCurve> LoopCurves(std::span<const TControllerRow> rows,
                                   std::span<const int> selected) {
  std::vector<TLoopCurve> curves;
  for (int index : selected) {
    const TControllerRow& row = rows[static_cast<size_t>(index)];
    if (!row.Response || row.Response->Time.size() < 2) continue;
    const bool stable = row.Robustness && row.Robustness->Stable;
    std::string label = std::string(RuleName(row.Rule)) + " " + ControllerTypeName(row.Type);
    if (!stable) label += " (instabil)";
    curves.push_back({std::move(label), &*row.Response, stable});
  }
  return curves;
}

orb::TColor LoopCurveColor(size_t index) {
  return kCurveColors[index % kCurveColors.size()];
}

bool PaintControllerPlot(orb::TCanvas& canvas, const orb::TRect& box,
                         std::span<const TLoopCurve> curves, bool withInput) {
  orb::TOrbGraphic g(canvas, box);
  g.SetCanvas(canvas, box, 1.0f, 1.0f);
  canvas.FillRect(box);
  if (curves.empty()) return false;
  canvas.Font.Name = "ARIAL";
  g.SetMinFontSize(8);
  if (withInput)
    g.SetPlotArea(true, 0.1f, 0.5f, 0.64f, 0.45f);
  else
    g.SetPlotArea(true, 0.1f, 0.2f, 0.64f, 0.75f);
  const float end = EndTime(curves);
  const float times[2] = {0, end};
  g.ScaleFromValues(orb::TAxis::X, times, 2);
  g.DrawXAxis(withInput ? "" : "Time/s");
  const TRange range = Range(curves);
  g.SetYRange(range.Min, range.Max * 1.1f, g.FPlotHeight);
  g.DrawYAxis("y", orb::TAxisSide::Left);
  DrawSetpoint(g, end);
  DrawCurves(g, curves, &TLoopResponse::Output);
  DrawLegend(g, curves);
  if (withInput) DrawInputPlot(g, curves, end);
  return true;
}

}  // namespace velmora
