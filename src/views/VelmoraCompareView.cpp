#include "views/VelmoraCompareView.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "compare/VelmoraConstruction.h"

namespace velmora {

namespace {

constexpr orb::TRect kNoBox{0, 0, 1, 1};
// A curve needs no more points than a wide plot has pixel columns.
constexpr int32_t kMaxCurvePoints = 4000;
// Plot area and legend column in page units.
constexpr float kPlotX = 0.09f, kPlotY = 0.2f, kPlotWidth = 0.64f, kPlotHeight = 0.73f;
constexpr float kLegendX = 0.76f;
constexpr int32_t kLegendFontSize = 9;
// The residuals' autocorrelation under the legend, in page units.
constexpr float kWhitenessHeight = 0.14f;

// The measurement and every model.
float LegendEntries(const std::vector<TCompareRow>& rows) {
  return static_cast<float>(1 + std::count_if(rows.begin(), rows.end(),
                                              [](const TCompareRow& row) { return row.HasModel; }));
}

}  // namespace

orb::TColor ModelCurveColor(size_t row) {
  static constexpr std::array<orb::TColor, 8> kColors = {0xD00000, 0x008000, 0x0080FF, 0x800080,
                                                         0x808000, 0xFF00FF, 0x008080, 0x606060};
  return kColors[row % kColors.size()];
}

TCompareView::TCompareView(TBlockState& state) : state_(state), FGraphic(null_, kNoBox) {}

bool TCompareView::Paint(orb::TCanvas& canvas, const orb::TRect& box,
                         const std::vector<TCompareRow>& rows, int selected) {
  FGraphic.SetCanvas(canvas, box, 1.0f, 1.0f);
  canvas.FillRect(box);
  const TBlockState& s = state_;
  const bool plotted = s.FNormTime.Count() >= 2 && s.FNormOutput.Count() >= 2;
  if (plotted) {
    canvas.Font.Name = "ARIAL";
    FGraphic.SetMinFontSize(8);
    FGraphic.SetPlotArea(true, kPlotX, kPlotY, kPlotWidth, kPlotHeight);
    FGraphic.ScaleX(s.FNormTime);
    FGraphic.DrawXAxis("Time/s");
    const auto yMax = static_cast<float>(s.FNormOutput.GetMax() * 1.1L);
    FGraphic.SetYRange(static_cast<float>(s.FNormOutput.GetMin()), yMax, FGraphic.FPlotHeight);
    FGraphic.DrawYAxis("Out", orb::TAxisSide::Left);
    canvas.Pen.Width = 2;
    FGraphic.DrawCurve(s.FNormTime, s.FNormOutput, kOutputColor, orb::TLineStyle::Solid);

    time_.Clear();
    const int32_t step = std::max(1, s.FNormTime.Count() / kMaxCurvePoints);
    for (int32_t i = 0; i < s.FNormTime.Count(); i += step) time_.Add(s.FNormTime.GetValue(i));
    for (size_t r = 0; r < rows.size(); ++r) {
      if (!rows[r].HasModel) continue;
      const bool chosen = static_cast<int>(r) == selected;
      DrawModel(rows[r], rows[r].BestModel(), ModelCurveColor(r), chosen ? 3 : 1,
                orb::TLineStyle::Solid);
      if (chosen && rows[r].Refined())
        DrawModel(rows[r], rows[r].Model, ModelCurveColor(r), 1, orb::TLineStyle::Dashed);
    }
    // A method that gave no model leaves fields that construct nothing.
    if (selected >= 0 && selected < static_cast<int>(rows.size()) &&
        rows[static_cast<size_t>(selected)].HasModel)
      DrawConstruction(rows[static_cast<size_t>(selected)]);
    FGraphic.DrawPlotBorder();
    // The residuals' chart goes under the legend where both fit, else the
    // legend alone is drawn, readable.
    const float height = FGraphic.TextHeight(kLegendFontSize);
    const float chartTop = kPlotY + kWhitenessHeight + 0.02f + height;
    const bool whiteness =
        selected >= 0 && selected < static_cast<int>(rows.size()) &&
        rows[static_cast<size_t>(selected)].Refined() &&
        !rows[static_cast<size_t>(selected)].Refinement->Whiteness.Lags.empty() &&
        chartTop + LegendEntries(rows) * height <= 0.98f;
    DrawLegend(rows, selected, whiteness ? chartTop : 0.02f);
    if (whiteness) DrawWhiteness(rows[static_cast<size_t>(selected)]);
  }
  FGraphic.SetCanvas(null_, kNoBox, 1.0f, 1.0f);
  return plotted;
}

void TCompareView::DrawModel(const TCompareRow& row, const TStepModel& model, orb::TColor color,
                             int32_t width, orb::TLineStyle style) {
  values_.Clear();
  if (row.Driven) {  // the response to the whole input, on the curve's grid
    const std::vector<double> y = ModelOutput(model, CompareTime(state_), CompareInput(state_));
    const size_t step = std::max<size_t>(1, y.size() / kMaxCurvePoints);
    for (size_t i = 0; i < y.size() && values_.Count() < time_.Count(); i += step)
      values_.Add(static_cast<float>(y[i]));
  } else {
    for (int32_t i = 0; i < time_.Count(); ++i)
      values_.Add(StepResponse(model, static_cast<double>(time_.GetValue(i))));
  }
  FGraphic.FCanvas->Pen.Width = width;
  FGraphic.DrawCurve(time_, values_, color, style);
}

void TCompareView::DrawLegend(const std::vector<TCompareRow>& rows, int selected, float bottom) {
  orb::TCanvas& canvas = *FGraphic.FCanvas;
  FGraphic.SetClipArea(0, 0, 1, 1);
  const float height = FGraphic.TextHeight(kLegendFontSize);
  const float entries = LegendEntries(rows);
  // From the plot's top down to bottom; on a low plot from higher up, the lines closer.
  const float line = std::max(height, std::min(height * 1.3f, (0.98f - bottom) / entries));
  float y = std::min(0.98f, std::max(kPlotY + kPlotHeight, bottom + entries * line)) - line;
  auto entry = [&](const std::string& text, orb::TColor color, int32_t width) {
    FGraphic.MoveTo(kLegendX, y + line / 3);
    FGraphic.ColorLineTo(width, color, kLegendX + 0.04f, y + line / 3);
    canvas.Font.Color = orb::clBlack;
    FGraphic.DrawText(text, 0, kLegendX + 0.05f, y, kLegendFontSize);
    y -= line;
  };
  entry("Messung", kOutputColor, 2);
  for (size_t r = 0; r < rows.size(); ++r)
    if (rows[r].HasModel)
      entry(LegendText(MethodCaption(rows[r].Method) +
                           (rows[r].Method == kArxMethod
                                ? std::string(" ") + StructureInfo(rows[r].Structure).Name
                                : ""),
                       rows[r].Refined()),
            ModelCurveColor(r), static_cast<int>(r) == selected ? 3 : 1);
}

std::string TCompareView::LegendText(std::string caption, bool refined) {
  const std::string mark = refined ? " opt." : "";
  const float room = 0.99f - kLegendX - 0.05f;
  // A caption too long for the column is cut to its first letters and a point.
  bool cut = false;
  const auto shown = [&] {
    std::string text = caption;
    if (cut) text += '.';
    return text += mark;
  };
  while (caption.size() > 3 && FGraphic.TextWidth(kLegendFontSize, shown()) > room) {
    caption.pop_back();
    while (!caption.empty() && (caption.back() & 0x80) != 0) caption.pop_back();  // whole letters
    cut = true;
  }
  return shown();
}

// Bottom right, under the legend: the residuals' autocorrelation at lags 1 to
// 25 as bars, the 99 % band dashed; bars outside it red.
void TCompareView::DrawWhiteness(const TCompareRow& row) {
  const TWhiteness& w = row.Refinement->Whiteness;
  if (w.Lags.empty()) return;
  orb::TCanvas& canvas = *FGraphic.FCanvas;
  constexpr float kX = kLegendX, kWidth = 0.22f, kY = kPlotY, kHeight = kWhitenessHeight;
  // The edges at twice the band or the largest lag, whichever is more.
  double largest = 2 * w.Band;
  for (const double r : w.Lags) largest = std::max(largest, std::fabs(r));
  const float zero = kY + kHeight / 2;
  const auto scale = static_cast<float>(kHeight / 2 / (largest > 0 ? largest : 1));
  FGraphic.SetClipArea(0, 0, 1, 1);
  canvas.Font.Color = orb::clBlack;
  FGraphic.DrawText(LegendText("Residuen-Autokorrelation", false), 0, kX, kY + kHeight + 0.01f,
                    kLegendFontSize);
  FGraphic.MoveTo(kX, zero);
  FGraphic.ColorLineTo(1, orb::clBlack, kX + kWidth, zero);
  canvas.Pen.Style = orb::TPenStyle::Dash;
  for (const float sign : {1.0f, -1.0f}) {
    const float band = zero + sign * static_cast<float>(w.Band) * scale;
    FGraphic.MoveTo(kX, band);
    FGraphic.ColorLineTo(1, kConstructionColor, kX + kWidth, band);
  }
  canvas.Pen.Style = orb::TPenStyle::Solid;
  const float pitch = kWidth / static_cast<float>(kWhitenessLags + 1);
  for (size_t k = 0; k < w.Lags.size(); ++k) {
    const float x = kX + pitch * static_cast<float>(k + 1);
    const double r = w.Lags[k];
    FGraphic.MoveTo(x, zero);
    FGraphic.ColorLineTo(2, std::fabs(w.Lags[k]) > w.Band ? 0x0000D0 : 0x606060, x,
                         zero + static_cast<float>(r) * scale);
  }
  // The hint as the row gives it: residuals at the rounding of the samples
  // leave the band without meaning anything.
  const auto& messages = row.Messages;
  if (std::find(messages.begin(), messages.end(), kStructureIncompleteText) != messages.end()) {
    canvas.Font.Color = 0x0000D0;
    FGraphic.DrawText(kStructureIncompleteText, 0, kX, kY - 0.05f, kLegendFontSize);
    canvas.Font.Color = orb::clBlack;
  }
}

void TCompareView::DrawConstruction(const TCompareRow& row) {
  const TConstruction construction = MethodConstruction(state_, row.Method);
  orb::TCanvas& canvas = *FGraphic.FCanvas;
  FGraphic.SetClipArea(FGraphic.FPlotX, FGraphic.FPlotY, FGraphic.FPlotX + FGraphic.FPlotWidth,
                       FGraphic.FPlotY + FGraphic.FPlotHeight);
  canvas.Pen.Width = 1;
  canvas.Pen.Color = kConstructionColor;
  canvas.Pen.Style = orb::TPenStyle::Dash;
  for (const TConstructionLine& l : construction.Lines) {
    FGraphic.MoveTo(FGraphic.WorldToPageX(static_cast<float>(l.T0)),
                    FGraphic.WorldToPageY(static_cast<float>(l.Y0)));
    FGraphic.LineTo(FGraphic.WorldToPageX(static_cast<float>(l.T1)),
                    FGraphic.WorldToPageY(static_cast<float>(l.Y1)));
  }
  canvas.Pen.Style = orb::TPenStyle::Solid;
  constexpr float kMark = 0.008f;
  canvas.Font.Color = kConstructionColor;
  const std::vector<TConstructionPoint>& points = construction.Points;
  for (size_t i = 0; i < points.size(); ++i) {
    const TConstructionPoint& p = points[i];
    const float x = FGraphic.WorldToPageX(static_cast<float>(p.T));
    const float y = FGraphic.WorldToPageY(static_cast<float>(p.Y));
    FGraphic.MoveTo(x - kMark, y - kMark);
    FGraphic.ColorLineTo(2, kConstructionColor, x + kMark, y + kMark);
    FGraphic.MoveTo(x - kMark, y + kMark);
    FGraphic.ColorLineTo(2, kConstructionColor, x + kMark, y - kMark);
    // Points that share a label (the two ends of a secant) carry it once, at
    // the last of them, else the labels overprint each other.
    if (i + 1 < points.size() && points[i + 1].Label == p.Label) continue;
    // Below right of the mark, where a rising response leaves room.
    FGraphic.DrawText(p.Label, 0, x + kMark, y - kMark - FGraphic.TextHeight(kLegendFontSize),
                      kLegendFontSize);
  }
  canvas.Font.Color = orb::clBlack;
}

}  // namespace velmora
