// The plot object on the recording canvas: mapping, scaling, label arithmetic,
// ticks, axes and curves, checked against the recorded primitives.
#include "plot/OrbGraphic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "plot/OrbGraphicMath.h"
#include "plot/OrbRecordingCanvas.h"

namespace orb {
namespace {

constexpr TRect kScreen{0, 0, 1000, 700};

// A plot object on a 1000 x 700 recording canvas with the program's plot area
// and fixed fonts (label characters 6 pixels wide, cells 12 pixels high).
struct Plot {
  TRecordingCanvas canvas;
  TOrbGraphic g{canvas, kScreen};
  Plot() { g.SetPlotArea(false, 0.1f, 0.2f, 0.8f, 0.75f); }

  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const TRecordedOp& op : canvas.OfKind(TRecordedKind::TextOut)) texts.push_back(op.Text);
    return texts;
  }
  const TRecordedOp* Text(const std::string& text) const {
    for (const TRecordedOp& op : canvas.Ops)
      if (op.Kind == TRecordedKind::TextOut && op.Text == text) return &op;
    return nullptr;
  }
};

TSingleList ListOf(std::initializer_list<float> values) {
  TSingleList list;
  for (float v : values) list.Add(v);
  return list;
}

TEST(OrbGraphicMath, RoundingToPixelsIsNearestEvenAndSaturates) {
  struct Row {
    long double v;
    int32_t expected;
  } rows[] = {{2.5L, 2},
              {3.5L, 4},
              {-2.5L, -2},
              {-0.5L, 0},
              {0.4999999L, 0},
              {-1.5L, -2},
              {2147483646.5L, 2147483646},
              {1e10L, 2147483647},
              {-1e10L, -2147483647},
              {std::numeric_limits<long double>::quiet_NaN(), -2147483647}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << static_cast<double>(r.v));
    EXPECT_EQ(RoundSat(r.v), r.expected);
    const float p = static_cast<float>(r.v);
    if (static_cast<long double>(p) == r.v) {
      EXPECT_EQ(RoundProduct(p, 1.0f), r.expected);
    }
  }
  // A product of two singles rounds as in extended precision, halves included.
  for (float scale : {700.0f, 1000.0f, 4800.0f, 3491.0f})
    for (int k = -2000; k <= 2000; ++k) {
      const float p = static_cast<float>((k + 0.5L) / scale);
      ASSERT_EQ(RoundProduct(p, scale), RoundSat(static_cast<long double>(p) * scale)) << p;
    }
}

TEST(OrbGraphicLabels, RoundTo) {
  struct Row {
    int32_t n;
    float x, expected;
  } rows[] = {{1, 0.25f, 0.3f},  {1, -0.25f, -0.3f},        {0, 2.5f, 3.0f},
              {0, -2.5f, -3.0f}, {9, 1.2345678f, 1.23457f}, {-1, 0.1234567f, 0.12346f},
              {2, 1.005f, 1.0f}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "RoundTo(" << r.n << ", " << r.x << ")");
    EXPECT_FLOAT_EQ(RoundTo(r.n, r.x), r.expected);
  }
}

TEST(OrbGraphicLabels, DecimalsNeeded) {
  struct Row {
    float x;
    int32_t expected;
  } rows[] = {{0.2f, 1},   {123.4f, 1},   {3.0f, 0},      {0.0f, 0},      {-0.25f, 2},
              {0.125f, 3}, {1.0f / 3, 5}, {12345.67f, 0}, {1234.567f, 1}, {1234567.0f, 0},
              {1e30f, 0},  {1e-7f, 0},    {0.00001f, 5}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "DecimalsNeeded(" << r.x << ")");
    EXPECT_EQ(DecimalsNeeded(r.x), r.expected);
  }
}

TEST(OrbGraphicLabels, LabelFormat) {
  struct Row {
    int32_t count;
    float low, high;
    int32_t width, decimals;
  } rows[] = {{6, 0.0f, 1.0f, 3, 1},      {7, -1.5f, 1.5f, 4, 1}, {3, 0.0f, 20.0f, 2, 0},
              {5, -100.0f, 100.0f, 4, 0}, {4, 4.7f, 5.3f, 3, 1},  {3, 0.0f, 0.05f, 5, 3}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.count << " values " << r.low << " .. " << r.high);
    const int32_t format = LabelFormat(r.count, r.low, r.high);
    EXPECT_EQ(format >> 8, r.width);
    EXPECT_EQ(format & 255, r.decimals);
  }
}

TEST(OrbGraphicLabels, EngineeringExponent) {
  struct Row {
    float a, b;
    int32_t expected;
  } rows[] = {{0, 20000, 3},    {1000, 10000, 0},   {0, 0.0005f, -3}, {0, 5, 0},
              {-2e7f, 1e7f, 6}, {1e-7f, 2e-7f, -6}, {0, 0, 0},        {0.001f, 1, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.a << ", " << r.b);
    EXPECT_EQ(EngineeringExponent(r.a, r.b), r.expected);
  }
}

TEST(OrbGraphicScale, NiceScaleExamples) {
  struct Row {
    const char* name;
    TAxis axis;
    std::vector<float> values;
    float dataMin, dataMax, axisMin, axisMax, step;
  } rows[] = {
      {"0..1.1", TAxis::X, {0.0f, 1.1f}, 0.0f, 1.1f, 0.0f, 1.5f, 0.5f},
      {"-0.3..1.2", TAxis::X, {-0.3f, 1.2f}, -0.3f, 1.2f, -0.5f, 1.5f, 0.5f},
      {"all 5.0", TAxis::Y, {5.0f, 5.0f, 5.0f}, 4.75f, 5.25f, 4.7f, 5.3f, 0.1f},
      {"all zero", TAxis::Y, {0.0f, 0.0f}, -1.0f, 1.0f, -1.0f, 1.0f, 0.5f},
      {"all -2.0", TAxis::X, {-2.0f, -2.0f}, -2.1f, -1.9f, -2.1f, -1.9f, 0.05f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Plot p;
    p.g.FMaxIntervalsX = 5;  // the plot is wide and high enough for more
    p.g.FMaxIntervalsY = 5;
    p.g.ScaleFromValues(r.axis, r.values.data(), static_cast<int32_t>(r.values.size()));
    const TAxisScale& a = r.axis == TAxis::X ? p.g.FXAxis : p.g.FYAxis;
    EXPECT_FLOAT_EQ(a.DataMin, r.dataMin);
    EXPECT_FLOAT_EQ(a.DataMax, r.dataMax);
    EXPECT_FLOAT_EQ(a.AxisMin, r.axisMin);
    EXPECT_FLOAT_EQ(a.AxisMax, r.axisMax);
    EXPECT_FLOAT_EQ(a.Step, r.step);
    EXPECT_EQ(a.FirstTick, a.AxisMin);
    EXPECT_EQ(a.LastTick, a.AxisMax);
    const float length = r.axis == TAxis::X ? p.g.FPlotWidth : p.g.FPlotHeight;
    EXPECT_FLOAT_EQ(a.Scale, length / (a.AxisMax - a.AxisMin));
  }
}

// 100..101 lies far from zero: labels are reckoned 6 digits wide (j = 4), so a
// plot 24 digits wide gets 4 intervals (step 0.5) instead of 5 (step 0.2).
TEST(OrbGraphicScale, SmallRangeFarFromZeroReckonsWiderLabels) {
  Plot p;
  p.g.SetPlotArea(false, 0.1f, 0.2f, 24 * p.g.DigitWidth(p.g.FLabelFontSize), 0.75f);
  const float values[] = {100.0f, 101.0f};
  p.g.ScaleFromValues(TAxis::X, values, 2);
  EXPECT_FLOAT_EQ(p.g.FXAxis.Step, 0.5f);
  EXPECT_FLOAT_EQ(p.g.FXAxis.AxisMin, 100.0f);
  EXPECT_FLOAT_EQ(p.g.FXAxis.AxisMax, 101.0f);
}

TEST(OrbGraphicScale, IntervalsAtLeastTwoAcrossZeroAndOneOtherwise) {
  Plot p;
  p.g.FMaxIntervalsX = 1;
  const float across[] = {-1.0f, 1.0f};
  p.g.ScaleFromValues(TAxis::X, across, 2);
  EXPECT_EQ(p.g.MakeTicks(TAxis::X).Intervals, 2);
  const float positive[] = {0.0f, 1.0f};
  p.g.ScaleFromValues(TAxis::X, positive, 2);
  EXPECT_EQ(p.g.MakeTicks(TAxis::X).Intervals, 1);
}

TEST(OrbGraphicScale, TickDivisionKeepsMinorTicksApart) {
  Plot p;
  p.g.FMaxIntervalsX = 5;
  const float values[] = {0.0f, 1.1f};
  p.g.ScaleFromValues(TAxis::X, values, 2);  // step 0.5 over 267 pixels: ten subdivisions
  EXPECT_EQ(p.g.FXAxis.Division, 10 * 256 + 2);
  p.g.SetDevice({0, 0, 60, 700}, 1, 1);  // 16 pixels per step: two subdivisions
  p.g.ScaleFromValues(TAxis::X, values, 2);
  EXPECT_EQ(p.g.FXAxis.Division, 2 * 256 + 1);
}

TEST(OrbGraphicScale, SetYRangeScalesForTheGivenHeightAndKeepsThePlotArea) {
  Plot p;
  p.g.SetYRange(-0.3f, 1.2f, 0.75f);  // ten intervals fit: steps of 0.2
  EXPECT_FLOAT_EQ(p.g.FYAxis.AxisMin, -0.4f);
  EXPECT_FLOAT_EQ(p.g.FYAxis.Step, 0.2f);
  EXPECT_FLOAT_EQ(p.g.FYAxis.Scale, 0.75f / (p.g.FYAxis.AxisMax - p.g.FYAxis.AxisMin));
  p.g.SetYRange(-0.3f, 1.2f, 0.375f);
  EXPECT_FLOAT_EQ(p.g.FYAxis.Scale, 0.375f / (p.g.FYAxis.AxisMax - p.g.FYAxis.AxisMin));
  EXPECT_FLOAT_EQ(p.g.FPlotHeight, 0.75f);
}

TEST(OrbGraphicScale, UnscalableRangeFallsBackToMinusOneToOne) {
  Plot p;
  const float values[] = {0.0f, std::numeric_limits<float>::infinity()};
  p.g.ScaleFromValues(TAxis::Y, values, 2);
  EXPECT_FLOAT_EQ(p.g.FYAxis.AxisMin, -1.0f);
  EXPECT_FLOAT_EQ(p.g.FYAxis.AxisMax, 1.0f);
}

TEST(OrbGraphicMapping, WorldPagePixelAndBack) {
  Plot p;
  p.g.ScaleX(ListOf({0.0f, 10.0f}));
  p.g.ScaleY(ListOf({-1.0f, 1.0f}));
  EXPECT_FLOAT_EQ(p.g.WorldToPageX(p.g.FXAxis.AxisMin), 0.1f);
  EXPECT_EQ(p.g.WorldToPixelX(p.g.FXAxis.AxisMax), 900);
  EXPECT_EQ(p.g.WorldToPixelY(p.g.FYAxis.AxisMin), 700 - 140);
  EXPECT_EQ(p.g.WorldToPixelY(p.g.FYAxis.AxisMax), 700 - 665);
  // Mouse positions go back to world values.
  EXPECT_NEAR(p.g.PixelToWorldX(p.g.WorldToPixelX(2.5f)), 2.5f, 0.02f);
  EXPECT_NEAR(p.g.PixelToWorldY(p.g.WorldToPixelY(0.5f)), 0.5f, 0.01f);
}

TEST(OrbGraphicMapping, WorldToPixelSaturates) {
  Plot p;
  p.g.ScaleX(ListOf({0.0f, 1.0f}));
  p.g.ScaleY(ListOf({0.0f, 1.0f}));
  EXPECT_EQ(p.g.WorldToPixelX(1e30f), 2147483647);
  EXPECT_EQ(p.g.WorldToPixelX(-1e30f), -2147483647);
  EXPECT_EQ(p.g.WorldToPixelY(1e30f), -2147483647);
  EXPECT_EQ(p.g.WorldToPixelY(-1e30f), 2147483647);
  EXPECT_EQ(p.g.WorldToPixelX(std::numeric_limits<float>::quiet_NaN()), -2147483647);
}

TEST(OrbGraphicDevice, SizesOfScreenAndPrinter) {
  struct Row {
    const char* name;
    bool printer, landscapeShape;
    int32_t width, height, aspectX, aspectY;
    TRect rect;
    int32_t deviceWidth, deviceHeight;
  } rows[] = {
      {"screen", false, true, 0, 0, 36, 36, {10, 20, 510, 320}, 500, 300},
      {"empty rectangle", false, true, 0, 0, 36, 36, {10, 20, 5, 20}, 1, 1},
      {"portrait page", true, true, 4800, 6600, 600, 600, {0, 0, 10, 10}, 4800, 3491},
      {"portrait, tall pixels", true, true, 4800, 6600, 300, 600, {}, 4800, 1745},
      {"portrait kept", true, false, 4800, 6600, 600, 600, {}, 4800, 6600},
      {"landscape page", true, true, 6600, 4800, 600, 600, {}, 6600, 4800},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TRecordingCanvas canvas({.Width = r.width,
                             .Height = r.height,
                             .Printer = r.printer,
                             .AspectX = r.aspectX,
                             .AspectY = r.aspectY});
    TOrbGraphic g(canvas, r.rect);
    g.FLandscapeShape = r.landscapeShape;
    g.SetCanvas(canvas, r.rect, 1, 1);
    EXPECT_EQ(g.FDeviceWidth, r.deviceWidth);
    EXPECT_EQ(g.FDeviceHeight, r.deviceHeight);
    EXPECT_EQ(g.FIsPrinter, r.printer);
    EXPECT_EQ(canvas.Font.Name, "Arial");
    EXPECT_FLOAT_EQ(g.FUnitsPerPixelX, 1.0f / r.deviceWidth);
    // The clip area is the whole drawing area.
    EXPECT_EQ(g.FClipLeft, 0);
    EXPECT_EQ(g.FClipTop, 0);
    EXPECT_EQ(g.FClipRight, r.deviceWidth);
    EXPECT_EQ(g.FClipBottom, r.deviceHeight);
  }
}

TEST(OrbGraphicDevice, AutomaticFontSizesFollowThePlotWidth) {
  Plot p;  // "1234567890" at 20 points is 100 of 1000 pixels
  p.g.SetPlotArea(true, 0.1f, 0.2f, 0.8f, 0.75f);
  EXPECT_EQ(p.g.FLabelFontSize, 23);
  EXPECT_EQ(p.g.FExponentFontSize, 19);
  EXPECT_EQ(p.g.FTitleFontSize, 25);
  p.g.SetMinFontSize(8);
  p.g.SetPlotArea(true, 0.1f, 0.2f, 0.1f, 0.75f);
  EXPECT_EQ(p.g.FFontFloor, 8);
  EXPECT_EQ(p.g.FLabelFontSize, 8);
  EXPECT_EQ(p.g.FTitleFontSize, 8);
}

TEST(OrbGraphicLines, LineLeftOfTheClipAreaDrawsNothingButMovesThePen) {
  Plot p;
  p.g.MoveTo(-0.5f, 0.5f);
  p.g.LineTo(-0.1f, 0.6f);
  EXPECT_TRUE(p.canvas.OfKind(TRecordedKind::LineTo).empty());
  EXPECT_EQ(p.g.FPenX, -100);
  EXPECT_EQ(p.g.FPenY, 700 - 420);
}

TEST(OrbGraphicLines, ClippedLinesKeepTheUnclippedPenPosition) {
  Plot p;
  p.g.SetClipArea(0.1f, 0.2f, 0.9f, 0.95f);
  p.g.MoveTo(0.0f, 0.5f);
  p.g.LineTo(1.0f, 0.5f);
  p.g.LineTo(1.0f, 100.0f);  // limited to 20 page heights, then rejected
  const auto lines = p.canvas.OfKind(TRecordedKind::LineTo);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].X0, 100);
  EXPECT_EQ(lines[0].X, 900);
  EXPECT_EQ(lines[0].Y, 350);
  EXPECT_EQ(p.g.FPenX, 1000);
  EXPECT_EQ(p.g.FPenY, 700 - 20 * 700);
  // A diagonal is cut where it crosses the clip rectangle.
  p.g.MoveTo(0.0f, 0.1f);
  p.g.LineTo(1.0f, 1.1f);
  const TRecordedOp cut = p.canvas.OfKind(TRecordedKind::LineTo).back();
  EXPECT_EQ(cut.X0, 100);
  EXPECT_EQ(cut.Y0, 560);
  EXPECT_NEAR(cut.X, 850, 1);
  EXPECT_EQ(cut.Y, 35);
}

TEST(OrbGraphicLines, ColorLineToKeepsTheCallersPenAndMode) {
  Plot p;
  p.canvas.Pen = {.Width = 2, .Color = 0x80, .Style = TPenStyle::Dot, .Mode = TPenMode::Xor};
  p.g.MoveTo(0.2f, 0.3f);
  p.g.ColorLineTo(1, 0x7FFFFF, 0.2f, 0.9f);
  const TRecordedOp line = p.canvas.OfKind(TRecordedKind::LineTo).at(0);
  EXPECT_EQ(line.Pen, (TPen{1, 0x7FFFFF, TPenStyle::Solid, TPenMode::Xor}));
  EXPECT_EQ(p.canvas.Pen, (TPen{2, 0x80, TPenStyle::Dot, TPenMode::Xor}));
}

TEST(OrbGraphicTicks, MinorTicksUpToTheLastMajorTickAndNoneAfter) {
  Plot p;
  p.g.FMaxIntervalsX = 5;
  const float values[] = {0.0f, 1.1f};
  p.g.ScaleFromValues(TAxis::X, values, 2);  // 0..1.5, step 0.5, 10 subdivisions, medium every 2
  const TTicks t = p.g.MakeTicks(TAxis::X);
  EXPECT_EQ(t.Intervals, 3);
  EXPECT_EQ(t.MajorValues, (std::vector<float>{0.0f, 0.5f, 1.0f, 1.5f}));
  ASSERT_EQ(t.Ticks.size(), 4u + 3u * 9u);
  EXPECT_TRUE(std::is_sorted(t.Ticks.begin(), t.Ticks.end(), [](const TTick& a, const TTick& b) {
    return a.Position < b.Position;
  }));
  EXPECT_EQ(t.Ticks.back().Kind, TTickKind::Major);
  EXPECT_FLOAT_EQ(t.Ticks.back().Position, 0.9f);
  // Between the last two majors: 9 ticks, every second one medium.
  std::vector<TTickKind> lastInterval;
  for (size_t i = t.Ticks.size() - 10; i + 1 < t.Ticks.size(); ++i)
    lastInterval.push_back(t.Ticks[i].Kind);
  using K = TTickKind;
  EXPECT_EQ(lastInterval, (std::vector<K>{K::Minor, K::Medium, K::Minor, K::Medium, K::Minor,
                                          K::Medium, K::Minor, K::Medium, K::Minor}));
}

// x axis 0..10 in steps of 1 with hand-set scaling: ticks every 80 pixels.
void ScaleXByHand(TOrbGraphic& g) {
  g.FXAxis = {.AxisMin = 0,
              .AxisMax = 10,
              .Step = 1,
              .FirstTick = 0,
              .LastTick = 10,
              .DataMin = 0,
              .DataMax = 10,
              .Scale = 0.08f,
              .Division = 256};
}

TEST(OrbGraphicAxes, OverlappingLabelsAreLeftOutTicksStay) {
  Plot p;
  ScaleXByHand(p.g);
  p.g.FLabelFontSize = 160;  // 80-pixel digits: every other label overlaps its predecessor
  p.g.DrawXAxis("t");
  const std::vector<std::string> texts = p.Texts();
  EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.end() - 1),
            (std::vector<std::string>{"0", "2", "4", "6", "8", "10"}));
  EXPECT_EQ(p.canvas.OfKind(TRecordedKind::LineTo).size(), 11u + 1u);  // ticks and axis line
}

TEST(OrbGraphicAxes, XAxisLayout) {
  Plot p;
  ScaleXByHand(p.g);
  p.g.FXTitleColor = 0x0000FF;
  p.g.DrawXAxis("Zeit [s]");
  // Major ticks point down from the axis by 6 x 0.004 x H = 0.018 of the page height.
  const TRecordedOp first = p.canvas.OfKind(TRecordedKind::LineTo).at(0);
  EXPECT_EQ(first.X0, 100);
  EXPECT_EQ(first.Y0, 560);
  EXPECT_EQ(first.Y, 560 + 13);
  const TRecordedOp* label = p.Text("5");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->Align, TTextAlign::LeftBottom);
  EXPECT_EQ(label->X, 500 - 3 + 1);  // centred on its tick, one pixel right
  EXPECT_EQ(label->Font.Color, clBlack);
  // Label row below the ticks, title row one label height below.
  const float h = p.g.TextHeight(12);
  const float y0 = 0.2f - h - 1.2f * 0.018f;
  EXPECT_EQ(label->Y, p.g.PageToPixelY(y0));
  const TRecordedOp* title = p.Text("Zeit [s]");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->Font.Color, 0x0000FFu);
  EXPECT_EQ(title->Font.Size, 14);
  EXPECT_EQ(title->X, 900 - 13 * 7);  // ends five title digits before the axis end
  EXPECT_EQ(title->Y, p.g.PageToPixelY(y0 - 1.2f * h));
  EXPECT_EQ(p.Text(" * 10"), nullptr);
  EXPECT_EQ(p.canvas.Pen, TPen{});  // the canvas pen is as before
}

TEST(OrbGraphicAxes, NegativeLabelIsCentredOnItsDigits) {
  Plot p;
  p.g.FMaxIntervalsX = 4;
  const float values[] = {-1.0f, 1.0f};
  p.g.ScaleFromValues(TAxis::X, values, 2);  // -1..1 in steps of 0.5
  p.g.DrawXAxis("x");
  const TRecordedOp* label = p.Text("-0.5");
  ASSERT_NE(label, nullptr);
  const int32_t tick = p.g.WorldToPixelX(-0.5f);
  // The label starts one pixel right of x0; its digits "0.5" follow the 6-pixel sign.
  const float digitsCentre = label->X - 1 + 6 + 1.5f * 6;
  EXPECT_NEAR(digitsCentre, tick, 1.0f);
  const TRecordedOp* positive = p.Text("0.5");
  ASSERT_NE(positive, nullptr);
  EXPECT_NEAR(positive->X - 1 + 1.5f * 6, p.g.WorldToPixelX(0.5f), 1.0f);
}

TEST(OrbGraphicAxes, PowerOfTenIsFactoredOut) {
  Plot p;
  p.g.FMaxIntervalsX = 2;
  const float values[] = {0.0f, 20000.0f};
  p.g.ScaleFromValues(TAxis::X, values, 2);
  p.g.DrawXAxis("t");
  const std::vector<std::string> texts = p.Texts();
  EXPECT_EQ(texts, (std::vector<std::string>{"0", "10", "20", "t", " * 10", "3"}));
  const TRecordedOp* exponent = p.Text("3");
  EXPECT_EQ(exponent->X, 900);
  EXPECT_EQ(exponent->Font.Size, p.g.FExponentFontSize);
}

TEST(OrbGraphicAxes, YAxisLeftLabelsRightAlignedAndTitleHorizontal) {
  Plot p;
  p.g.FMaxIntervalsY = 4;
  const float values[] = {-1.0f, 1.0f};
  p.g.ScaleFromValues(TAxis::Y, values, 2);
  p.g.FYTitleColor = 0xFF;
  p.g.DrawYAxis("In", TAxisSide::Left);
  const TRecordedOp* top = p.Text("1.0");
  ASSERT_NE(top, nullptr);
  // Right-aligned 1.2 x (4 x 0.004 x 0.8) before the axis, centred on the tick.
  EXPECT_EQ(top->X, p.g.PageToPixelX(0.1f - 3 * 0.006f - 1.2f * 0.0128f));
  EXPECT_EQ(top->Y, p.g.PageToPixelY(0.95f - 0.5f * p.g.TextHeight(12)));
  const TRecordedOp* title = p.Text("In");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->Font.Escapement, 0);
  EXPECT_EQ(title->Font.Color, 0xFFu);
  EXPECT_LT(title->X + 2 * 7, 100);
}

TEST(OrbGraphicAxes, YAxisTitleTurnsWhenItCannotStandBesideTheLabels) {
  Plot p;
  p.g.FMaxIntervalsY = 4;
  const float values[] = {0.0f, 20000.0f};
  p.g.ScaleFromValues(TAxis::Y, values, 2);
  p.g.DrawYAxis("Ausgangssignal", TAxisSide::Left);
  const TRecordedOp* title = p.Text("Ausgangssignal");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->Font.Escapement, 900);
  EXPECT_EQ(title->Align, TTextAlign::LeftTop);
  EXPECT_EQ(title->Font.CellHeight, 0);  // the screen turns the canvas font
  // Running upwards, it ends level with the top of the axis.
  EXPECT_EQ(title->Y, p.g.PageToPixelY(0.95f - p.g.TextExtentY(14, "Ausgangssignal", 90)));
  EXPECT_NE(p.Text("*10"), nullptr);
  EXPECT_NE(p.Text("3"), nullptr);
}

TEST(OrbGraphicAxes, RightYAxisPadsItsLabels) {
  Plot p;
  p.g.FMaxIntervalsY = 4;
  const float values[] = {-1.0f, 1.0f};
  p.g.ScaleFromValues(TAxis::Y, values, 2);
  p.g.DrawYAxis("Out", TAxisSide::Right);
  EXPECT_NE(p.Text(" 1.0"), nullptr);
  EXPECT_NE(p.Text("-1.0"), nullptr);
  EXPECT_EQ(p.Text(" 1.0")->X, p.g.PageToPixelX(0.9f + 1.4f * 0.0128f));
}

TEST(OrbGraphicAxes, TurnedTitleOnThePrinterGetsAFontOfItsOwn) {
  TRecordingCanvas canvas({.Width = 4800,
                           .Height = 3400,
                           .Printer = true,
                           .PixelsPerInchX = 600,
                           .PixelsPerInchY = 600});
  TOrbGraphic g(canvas, kScreen);
  g.DrawText("Ausgang", 90, 0.05f, 0.2f, 14);
  const TRecordedOp text = canvas.OfKind(TRecordedKind::TextOut).at(0);
  EXPECT_EQ(text.Font.CellHeight, 109);  // Round(14 x 600 x 1.25 / 96)
  EXPECT_EQ(text.Font.Escapement, 900);
  EXPECT_EQ(canvas.Font, TFont{});
  EXPECT_EQ(canvas.TextAlign, TTextAlign::LeftTop);
}

TEST(OrbGraphicAxes, PlotBorderStandsOnePixelRightOfThePlotArea) {
  Plot p;
  p.g.DrawPlotBorder();
  const auto lines = p.canvas.OfKind(TRecordedKind::LineTo);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].X0, 100);
  EXPECT_EQ(lines[0].X, 901);
  EXPECT_EQ(lines[1].Y, 35);
  EXPECT_EQ(lines[0].Pen.Width, 2);
}

// x 0..80 over the 800-pixel plot (10 pixels per unit), y 0..1.
void ScaleCurveByHand(TOrbGraphic& g) {
  g.FXAxis = {.AxisMin = 0,
              .AxisMax = 80,
              .Step = 10,
              .FirstTick = 0,
              .LastTick = 80,
              .DataMin = 0,
              .DataMax = 80,
              .Scale = 0.01f,
              .Division = 256};
  g.FYAxis = {.AxisMin = 0,
              .AxisMax = 1,
              .Step = 0.5f,
              .FirstTick = 0,
              .LastTick = 1,
              .DataMin = 0,
              .DataMax = 1,
              .Scale = 0.75f,
              .Division = 256};
}

TEST(OrbGraphicCurves, DashedPatternRunsOnAcrossSamples) {
  Plot p;
  ScaleCurveByHand(p.g);
  TSingleList x, y;
  for (int i = 0; i <= 20; ++i) {  // samples 3 pixels apart
    x.Add(0.3f * i);
    y.Add(0.5f);
  }
  p.g.DrawCurve(x, y, clBlack, TLineStyle::Dashed);
  // Merge the drawn pieces into dashes.
  std::vector<std::pair<int32_t, int32_t>> dashes;
  for (const TRecordedOp& op : p.canvas.OfKind(TRecordedKind::LineTo)) {
    if (!dashes.empty() && dashes.back().second == op.X0)
      dashes.back().second = op.X;
    else
      dashes.push_back({op.X0, op.X});
  }
  EXPECT_EQ(dashes, (std::vector<std::pair<int32_t, int32_t>>{{100, 110}, {120, 130}, {140, 150}}));
  EXPECT_EQ(p.g.FLineStyle, 0);
}

TEST(OrbGraphicCurves, CurveIsClippedToThePlotAreaAndTheClipAreaRestored) {
  Plot p;
  ScaleCurveByHand(p.g);
  const TSingleList x = ListOf({-10, 10, 40, 90});
  const TSingleList y = ListOf({0.5f, 2.0f, -1.0f, 0.5f});
  p.g.DrawCurve(x, y, 0, 0);
  const auto lines = p.canvas.OfKind(TRecordedKind::LineTo);
  ASSERT_FALSE(lines.empty());
  for (const TRecordedOp& op : lines) {
    for (auto [px, py] : {std::pair{op.X0, op.Y0}, std::pair{op.X, op.Y}}) {
      EXPECT_GE(px, 100);
      EXPECT_LE(px, 900);
      EXPECT_GE(py, 35);
      EXPECT_LE(py, 560);
    }
  }
  EXPECT_EQ(p.g.FClipRight, 1000);
  EXPECT_EQ(p.g.FClipBottom, 700);
}

TEST(OrbGraphicCurves, ShortOrMismatchedListsAreSafe) {
  Plot p;
  ScaleCurveByHand(p.g);
  p.g.DrawCurve(ListOf({1}), ListOf({1}), 0, 0);
  EXPECT_TRUE(p.canvas.Ops.empty());
  p.g.DrawCurve(ListOf({1, 2, 3, 4}), ListOf({0.1f, 0.2f}), 0, 0);  // y is shorter
  EXPECT_EQ(p.canvas.OfKind(TRecordedKind::LineTo).size(), 1u);
}

TEST(OrbGraphicCurves, WildDashedSampleEndsQuickly) {
  Plot p;
  ScaleCurveByHand(p.g);
  p.g.DrawCurve(ListOf({0, 40, 80}), ListOf({0.5f, 1e30f, std::numeric_limits<float>::quiet_NaN()}),
                clBlack, TLineStyle::Dashed);
  EXPECT_LT(p.canvas.Ops.size(), 100000u);
}

TEST(OrbGraphicCurves, ManySamplesAreReducedPerColumn) {
  Plot p;
  ScaleCurveByHand(p.g);
  TSingleList x, y;
  const int n = 100000;
  for (int i = 0; i < n; ++i) {
    x.Add(80.0 * i / (n - 1));
    y.Add(0.5 + 0.4 * ((i * 7919) % 101 - 50) / 50.0);
  }
  p.g.DrawCurve(x, y, 0, 0);
  const auto lines = p.canvas.OfKind(TRecordedKind::LineTo);
  EXPECT_LE(lines.size(), 4u * 801u);
  // Each column is covered from its lowest to its highest sample.
  int32_t low = 1000, high = -1;
  for (const TRecordedOp& op : lines)
    if (op.X0 == 500 && op.X == 500) {
      low = std::min({low, op.Y0, op.Y});
      high = std::max({high, op.Y0, op.Y});
    }
  int32_t lowSample = 1000, highSample = -1;
  for (int i = 0; i < n; ++i)
    if (p.g.WorldToPixelX(x.GetItem(i).Value) == 500) {
      lowSample = std::min(lowSample, p.g.WorldToPixelY(y.GetItem(i).Value));
      highSample = std::max(highSample, p.g.WorldToPixelY(y.GetItem(i).Value));
    }
  EXPECT_EQ(low, lowSample);
  EXPECT_EQ(high, highSample);
}

}  // namespace
}  // namespace orb
