// The plot of page "Regler" on the recording canvas.
#include "views/VelmoraControllerView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "plot/OrbRecordingCanvas.h"

namespace velmora {
namespace {

using orb::TRecordedKind;
using orb::TRecordedOp;

constexpr orb::TRect kBox{0, 0, 1000, 700};

// y = 1 - e^(-t / tau) over 0 .. end in 200 steps.
TLoopResponse Settling(double tau, double end) {
  TLoopResponse r;
  r.Step = end / 200;
  for (int i = 0; i <= 200; ++i) {
    r.Time.push_back(i * r.Step);
    r.Output.push_back(1 - std::exp(-r.Time.back() / tau));
  }
  return r;
}

std::vector<TRecordedOp> LinesIn(const orb::TRecordingCanvas& canvas, orb::TColor color) {
  std::vector<TRecordedOp> lines;
  for (const TRecordedOp& op : canvas.OfKind(TRecordedKind::LineTo))
    if (op.Pen.Color == color) lines.push_back(op);
  return lines;
}

bool HasText(const orb::TRecordingCanvas& canvas, const std::string& text) {
  const auto texts = canvas.OfKind(TRecordedKind::TextOut);
  return std::any_of(texts.begin(), texts.end(), [&](const auto& op) { return op.Text == text; });
}

TEST(ControllerView, CurvesInTheirColoursWithALegendAndTheAxisOfTheStableOnes) {
  const TLoopResponse fast = Settling(1, 20);
  TLoopResponse slow = Settling(4, 80);
  slow.LoadStart = 20;  // after it has come within 1 % at 18.4
  TLoopResponse unstable = Settling(1, 10);
  for (size_t i = 0; i < unstable.Output.size(); ++i)
    unstable.Output[i] = std::exp(unstable.Time[i]);
  const TLoopCurve curves[] = {
      {"SIMC PI", &fast, true}, {"AMIGO PI", &slow, true}, {"ZN P (instabil)", &unstable, false}};
  orb::TRecordingCanvas canvas;
  ASSERT_TRUE(PaintControllerPlot(canvas, kBox, curves));
  for (const TLoopCurve& c : curves) EXPECT_TRUE(HasText(canvas, c.Label)) << c.Label;
  // The x axis ends a quarter after the slow curve's load step, not with its
  // long flat tail.
  EXPECT_TRUE(HasText(canvas, "25"));
  EXPECT_FALSE(HasText(canvas, "30"));
  int top = kBox.Bottom;
  for (size_t i = 0; i < 3; ++i) {
    const auto lines = LinesIn(canvas, LoopCurveColor(i));
    // The curve and the legend's sample line.
    ASSERT_GT(lines.size(), 2u) << i;
    for (const TRecordedOp& op : lines) top = std::min(top, op.Y);
  }
  // The unstable curve runs off the scale of the stable ones and is cut at the
  // plot's top edge, 5 % of the height below the box's top.
  EXPECT_EQ(top, 35);
}

TEST(ControllerView, NothingSelectedFillsTheBoxOnly) {
  orb::TRecordingCanvas canvas;
  EXPECT_FALSE(PaintControllerPlot(canvas, kBox, {}));
  ASSERT_EQ(canvas.Ops.size(), 1u);
  EXPECT_EQ(canvas.Ops[0].Kind, TRecordedKind::FillRect);
}

TEST(ControllerView, CurvesOfTheSelectedRowsWithALoop) {
  const auto rows = TuneControllers(*LagPlant(2, {3}, 0.5));
  // ZN P, and SIMC PID, which a first-order model refuses.
  const int selected[] = {0, 16, 15};
  const auto curves = LoopCurves(rows, selected);
  ASSERT_EQ(curves.size(), 2u);
  EXPECT_EQ(curves[0].Label, "ZN P");
  EXPECT_EQ(curves[1].Label, "SIMC PI");
  EXPECT_EQ(curves[1].Response, &*rows[15].Response);
}

}  // namespace
}  // namespace velmora
