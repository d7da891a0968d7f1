// The four plots on the recording canvas: what each page draws, the cursor and
// marker corrections, their fields, the mouse handlers and printing's changes.
#include "views/VelmoraViews.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "plot/OrbRecordingCanvas.h"
#include "state/VelmoraMeasured.h"
#include "state/VelmoraNorm.h"
#include "state/VelmoraRun.h"

namespace velmora {
namespace {

using orb::TRecordedKind;
using orb::TRecordedOp;
using orb::TRecordingCanvas;

constexpr orb::TRect kBox{0, 0, 1000, 700};

// A block after a run of n + 1 samples over 0..10 s: input a unit step at 1 s,
// output a first-order response to it.
struct Views : testing::Test {
  TBlockState state;
  TPlotViews views{state};
  TRecordingCanvas canvas;

  void Record(const std::function<void(long double t, long double& in, long double& out)>& signal,
              int n = 1000, long double end = 10) {
    for (int i = 0; i <= n; ++i) {
      const long double t = end * i / n;
      long double in = 0, out = 0;
      signal(t, in, out);
      state.FRecTime.Add(t);
      state.FRecInput.Add(in);
      state.FRecOutput.Add(out);
    }
    EndSimulation(state);
  }
  void RecordStep() {
    Record([](long double t, long double& in, long double& out) {
      in = t >= 1 ? 1 : 0;
      out = t >= 1 ? 2 * (1 - std::exp(-(t - 1) / 1.5L)) : 0;
    });
  }
  void Paint(int box, bool printing = false) {
    canvas.Ops.clear();
    views.PrintPaint(box, canvas, kBox, printing);
  }
  const orb::TOrbGraphic& G() const { return views.Graphic(); }
  int Right() const { return G().PageToPixelX(0.9f); }
  int Left() const { return G().PageToPixelX(0.1f); }
  int Top() const { return G().PageToPixelY(0.95f); }
  int Bottom() const { return G().PageToPixelY(0.2f); }

  std::vector<TRecordedOp> Lines(orb::TColor color) const {
    std::vector<TRecordedOp> lines;
    for (const TRecordedOp& op : canvas.OfKind(TRecordedKind::LineTo))
      if (op.Pen.Color == color) lines.push_back(op);
    return lines;
  }
  const TRecordedOp* Text(const std::string& text) const {
    for (const TRecordedOp& op : canvas.Ops)
      if (op.Kind == TRecordedKind::TextOut && op.Text == text) return &op;
    return nullptr;
  }
};

bool IsVerticalAt(const TRecordedOp& op, int x) {
  return op.X0 == x && op.X == x && op.Y0 != op.Y;
}
bool IsHorizontalAt(const TRecordedOp& op, int y) {
  return op.Y0 == y && op.Y == y && op.X0 != op.X;
}

// ---- Signale original ----------------------------------------------------------

TEST_F(Views, FirstPaintBringsCursor2ToTheAxisEndAndFillsTheFields) {
  RecordStep();
  Paint(1);
  // Exactly the end: a recording ending there still has its values at the cursor.
  EXPECT_EQ(state.FCursor2Time, 10.0f);
  EXPECT_EQ(state.FCursor1Time, 0.0f);
  const auto c1 = Lines(kCursor1Pen), c2 = Lines(kCursor2Pen);
  ASSERT_EQ(c1.size(), 1u);
  ASSERT_EQ(c2.size(), 1u);
  EXPECT_TRUE(IsVerticalAt(c1[0], Left()));
  EXPECT_TRUE(IsVerticalAt(c2[0], Right()));
  EXPECT_EQ(c1[0].Pen.Mode, orb::TPenMode::Xor);
  EXPECT_EQ(c2[0].Pen.Mode, orb::TPenMode::Xor);
  EXPECT_EQ(c1[0].Y0, Bottom());
  EXPECT_EQ(c1[0].Y, Top());
  EXPECT_EQ(state.t2CursorEdit.GetValue(), 10);
  EXPECT_EQ(state.dtCursorEdit.GetValue(), 10);
  EXPECT_EQ(state.Out2CursorEdit.Text(), "2");  // 1.995 to three digits
  EXPECT_EQ(state.In2CursorEdit.GetValue(), 1);
  EXPECT_EQ(canvas.Ops.front().Kind, TRecordedKind::FillRect);
}

TEST_F(Views, CursorValuesInterpolateBetweenSamples) {
  const float in[] = {0, 1, 1, 1, 1}, out[] = {0, 0, 0, 0.4f, 0.8f};
  for (int i = 0; i < 5; ++i) {
    state.FRecTime.Add(i);
    state.FRecInput.Add(in[i]);
    state.FRecOutput.Add(out[i]);
  }
  EndSimulation(state);
  state.FCursor1Time = 2.5f;
  state.FCursor2Time = 3;  // on a sample: the two intervals agree
  Paint(1);
  EXPECT_EQ(state.In1CursorEdit.Text(), "1");
  EXPECT_EQ(state.Out1CursorEdit.Text(), "0.2");
  EXPECT_EQ(state.Out2CursorEdit.GetValue(), 0.4L);
  EXPECT_EQ(state.dtCursorEdit.GetValue(), 0.5L);
}

TEST_F(Views, CursorFieldsLimitTimesAndLeaveValuesOutsideTheRecordingAtZero) {
  RecordStep();
  Paint(1);
  state.FCursor1Time = -3;    // before the start: shown at 0
  state.FCursor2Time = 1e6f;  // beyond the axis end: shown at the end
  views.UpdateCursorFields();
  EXPECT_EQ(state.t1CursorEdit.GetValue(), 0);
  EXPECT_EQ(state.t2CursorEdit.GetValue(), 10);
  EXPECT_EQ(state.FCursor1Time, -3.0f);  // the fields only
  EXPECT_EQ(state.FCursor2Time, 1e6f);
}

TEST_F(Views, EqualTimesAroundACursorGiveTheLaterSample) {
  for (float t : {0.0f, 1.0f, 1.0f, 2.0f}) state.FRecTime.Add(t);
  for (float v : {0.0f, 0.5f, 0.7f, 1.0f}) state.FRecInput.Add(v), state.FRecOutput.Add(v);
  EndSimulation(state);
  state.FCursor1Time = 1;
  Paint(1);
  // Interval 1..1 and then 1..2 match; the last one gives the sample at 1 s.
  EXPECT_EQ(state.In1CursorEdit.GetValue(), 0.7L);
}

TEST_F(Views, CommonOrdinateSpansBothSignalsSeparateOrdinatesAreColoured) {
  RecordStep();
  Paint(1);
  ASSERT_NE(Text("In/Out"), nullptr);
  EXPECT_EQ(Text("In/Out")->Font.Color, orb::clBlack);
  EXPECT_FLOAT_EQ(G().FYAxis.DataMax, static_cast<float>(1.1L * state.FRecOutput.GetMax()));
  EXPECT_EQ(G().FYAxis.DataMin, 0.0f);

  state.ToolButton6Down = false;
  Paint(1);
  EXPECT_EQ(Text("In/Out"), nullptr);
  const TRecordedOp* in = Text("In");
  const TRecordedOp* out = Text("Out");
  ASSERT_NE(in, nullptr);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(in->Font.Color, kInputColor);
  EXPECT_EQ(out->Font.Color, kOutputColor);
  EXPECT_LT(in->X, Left());
  EXPECT_GT(out->X, Right());
  // The scaling left in force is the output's.
  EXPECT_EQ(G().FYAxis.DataMax, static_cast<float>(state.FRecOutput.GetMax()));
}

TEST_F(Views, WindowAndOffsetLinesWithTheOutputsScaleOnSeparateOrdinates) {
  RecordStep();
  state.tStartEdit.SetValue(2);
  state.InOffsetEdit.SetValue(0.5L);
  state.OutOffsetEdit.SetValue(50);  // outside the axes: no line
  state.ToolButton6Down = false;
  Paint(1);
  const auto silver = Lines(kSilver);
  ASSERT_EQ(silver.size(), 3u);  // tStart, tEnd, input offset
  EXPECT_TRUE(IsVerticalAt(silver[0], G().WorldToPixelX(2)));
  EXPECT_TRUE(IsVerticalAt(silver[1], Right()));
  EXPECT_TRUE(IsHorizontalAt(silver[2], G().WorldToPixelY(0.5f)));
  // On the output's scale (0 .. 2) 0.5 lies far lower than on the input's (0 .. 1).
  EXPECT_GT(silver[2].Y, (Top() + Bottom()) / 2 + 50);
}

// The window of a recording that is no single step is shaded behind the
// curves; a single step, or a window over the whole recording, keeps the plain
// lines only.
TEST_F(Views, WindowBandOnlyWhereTheInputIsNoSingleStep) {
  struct Row {
    const char* Name;
    bool Steps, Measured;
    long double Start, End;
    bool Band;
  } rows[] = {
      {"three steps, window 2..8", true, false, 2, 8, true},
      {"three steps, whole recording", true, false, 0, 10, false},
      {"single step, window 2..8", false, false, 2, 8, false},
      {"single step in measured mode", false, true, 2, 8, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    TBlockState fresh;
    TPlotViews own(fresh);
    for (int i = 0; i <= 1000; ++i) {
      const long double t = i / 100.0L;
      const long double in = row.Steps ? (t >= 1) + (t >= 4) - 1.5L * (t >= 7) : (t >= 1);
      fresh.FRecTime.Add(t);
      fresh.FRecInput.Add(in);
      fresh.FRecOutput.Add(in);
    }
    EndSimulation(fresh);
    fresh.MeasuredMode = row.Measured;
    fresh.tStartEdit.SetValue(row.Start);
    fresh.tEndEdit.SetValue(row.End);
    canvas.Ops.clear();
    own.PrintPaint(1, canvas, kBox, false);
    std::vector<size_t> bands;
    size_t firstCurve = canvas.Ops.size();
    for (size_t i = 0; i < canvas.Ops.size(); ++i) {
      const TRecordedOp& op = canvas.Ops[i];
      if (op.Kind == TRecordedKind::FillRect && op.Brush.Color == kWindowBand) bands.push_back(i);
      if (op.Kind == TRecordedKind::LineTo && op.Pen.Color == kInputColor)
        firstCurve = std::min(firstCurve, i);
    }
    ASSERT_EQ(bands.size(), row.Band ? 1u : 0u);
    if (!row.Band) continue;
    const orb::TRect band = canvas.Ops[bands[0]].Rect;
    const orb::TOrbGraphic& g = own.Graphic();
    EXPECT_NEAR(band.Left, g.WorldToPixelX(2), 1);
    EXPECT_NEAR(band.Right, g.WorldToPixelX(8), 1);
    EXPECT_NEAR(band.Top, g.PageToPixelY(0.95f), 1);
    EXPECT_NEAR(band.Bottom, g.PageToPixelY(0.2f), 1);
    EXPECT_LT(bands[0], firstCurve);  // behind the curves
    EXPECT_EQ(canvas.Brush.Color, orb::clWhite);
  }
}

TEST_F(Views, CursorsOffLeaveTheFieldsAndDrawNoCursor) {
  RecordStep();
  state.ToolButton11Down = false;
  state.t1CursorEdit.SetValue(7);
  Paint(1);
  EXPECT_TRUE(Lines(kCursor1Pen).empty());
  EXPECT_TRUE(Lines(kCursor2Pen).empty());
  EXPECT_EQ(state.t1CursorEdit.GetValue(), 7);
  EXPECT_EQ(state.FCursor2Time, 1000.0f);
  EXPECT_FALSE(views.PaintBox1MouseDown(TMouseButton::Left, 500, kBox));
}

TEST_F(Views, FewerThanTwoSamplesGiveAnEmptyPlotAndNoDragging) {
  state.FRecTime.Add(0), state.FRecInput.Add(1), state.FRecOutput.Add(1);
  EndSimulation(state);
  state.t1CursorEdit.SetValue(4);
  Paint(1);
  ASSERT_EQ(canvas.Ops.size(), 1u);
  EXPECT_EQ(canvas.Ops[0].Kind, TRecordedKind::FillRect);
  EXPECT_FALSE(views.PaintBox1MouseDown(TMouseButton::Left, 100, kBox));
  EXPECT_EQ(state.t1CursorEdit.GetValue(), 4);
}

TEST_F(Views, APressTakesTheNearerCursorATieCursor2) {
  RecordStep();
  Paint(1);
  const int mid = (Left() + Right()) / 2;
  ASSERT_EQ((Left() + Right()) % 2, 0);
  const auto pointer = views.PaintBox1MouseDown(TMouseButton::Left, mid, kBox);
  ASSERT_TRUE(pointer);
  EXPECT_TRUE(state.FDragCursor2);
  EXPECT_FALSE(state.FDragCursor1);
  // The pointer goes onto the cursor, halfway up the plot area.
  EXPECT_EQ(*pointer, (TClientPoint{Right(), G().PageToPixelY(0.575f)}));
  views.PaintBox1MouseUp();
  EXPECT_FALSE(views.Dragging());

  ASSERT_TRUE(views.PaintBox1MouseDown(TMouseButton::Left, mid - 1, kBox));
  EXPECT_TRUE(state.FDragCursor1);
  views.PaintBox1MouseUp();
  EXPECT_FALSE(views.PaintBox1MouseDown(TMouseButton::Right, mid, kBox));
  EXPECT_FALSE(views.Dragging());
}

TEST_F(Views, DraggingACursorStopsAtTheAxisEnds) {
  RecordStep();
  Paint(1);
  ASSERT_TRUE(views.PaintBox1MouseDown(TMouseButton::Left, Left(), kBox));
  ASSERT_TRUE(views.PaintBox1MouseMove(G().WorldToPixelX(2.5f), kBox));
  EXPECT_NEAR(state.FCursor1Time, 2.5, 0.011);  // one pixel is 0.0125 s
  EXPECT_NEAR(static_cast<double>(state.t1CursorEdit.GetValue()), state.FCursor1Time, 0.005);
  ASSERT_TRUE(views.PaintBox1MouseMove(-40, kBox));
  EXPECT_FLOAT_EQ(state.FCursor1Time, 0);
  ASSERT_TRUE(views.PaintBox1MouseMove(5000, kBox));
  EXPECT_FLOAT_EQ(state.FCursor1Time, 10);
  EXPECT_EQ(state.FCursor2Time, 10.0f);
  views.PaintBox1MouseUp();
  EXPECT_FALSE(views.PaintBox1MouseMove(300, kBox));
}

TEST_F(Views, ADragRedrawsOnlyTheCursorLines) {
  RecordStep();
  Paint(1);
  ASSERT_TRUE(views.PaintBox1MouseDown(TMouseButton::Left, Left(), kBox));
  ASSERT_TRUE(views.PaintBox1MouseMove(400, kBox));
  canvas.Ops.clear();
  views.DrawOverlayLines(1, canvas, kBox);
  ASSERT_EQ(canvas.OfKind(TRecordedKind::LineTo).size(), 2u);
  EXPECT_TRUE(canvas.OfKind(TRecordedKind::TextOut).empty());
  EXPECT_TRUE(canvas.OfKind(TRecordedKind::FillRect).empty());
  EXPECT_TRUE(IsVerticalAt(Lines(kCursor1Pen).at(0), 400));
  EXPECT_EQ(Lines(kCursor1Pen).at(0).Pen.Mode, orb::TPenMode::Xor);
}

TEST_F(Views, MouseEventsUseTheScalingOfTheirOwnBox) {
  // The normalised plot has another time axis (window 5..10 s shifted to 0..5).
  RecordStep();
  state.tStartEdit.SetValue(5);
  Normalise(state);
  Paint(1);
  const int x = G().WorldToPixelX(4);
  Paint(2);
  ASSERT_TRUE(views.PaintBox1MouseDown(TMouseButton::Left, 0, kBox));
  ASSERT_TRUE(views.PaintBox1MouseMove(x, kBox));
  EXPECT_NEAR(state.FCursor1Time, 4, 0.013);
}

// A printer has no exclusive-or: the cursors are copied in navy and green.
TEST_F(Views, PrintingTheOriginalDrawsNavyAndGreenCursors) {
  RecordStep();
  TRecordingCanvas printer({.Width = 4800,
                            .Height = 6600,
                            .Printer = true,
                            .PixelsPerInchX = 600,
                            .PixelsPerInchY = 600,
                            .AspectX = 600,
                            .AspectY = 600});
  views.PrintPaint(1, printer, kBox, true);
  EXPECT_EQ(G().FDeviceWidth, 4800);
  EXPECT_EQ(G().FDeviceHeight, 3491);
  int cursors = 0;
  for (const TRecordedOp& op : printer.OfKind(TRecordedKind::LineTo)) {
    EXPECT_NE(op.Pen.Mode, orb::TPenMode::Xor);
    EXPECT_NE(op.Pen.Color, kCursor1Pen);
    EXPECT_NE(op.Pen.Color, kCursor2Pen);
    if (op.Pen.Color == 0x800000 || op.Pen.Color == 0x008000) {
      EXPECT_LE(std::max(op.Y0, op.Y), 3491);
      ++cursors;
    }
  }
  EXPECT_EQ(cursors, 2);
  EXPECT_EQ(printer.Ops.front().Kind, TRecordedKind::FillRect);
}

// ---- Normalised pages ------------------------------------------------------------

TEST_F(Views, FirstPaintBringsMarker2ToTheCorner) {
  RecordStep();
  Paint(2);
  EXPECT_FLOAT_EQ(state.FMarker2Time, 10);
  EXPECT_FLOAT_EQ(state.FMarker2Value, G().FYAxis.AxisMax);
  EXPECT_EQ(state.FMarker1Time, 0.0f);
  EXPECT_EQ(state.FMarker1Value, 0.0f);
  // Both crosses and the joining line, all exclusive-or.
  ASSERT_EQ(Lines(kCursor1Pen).size(), 2u);
  ASSERT_EQ(Lines(kCursor2Pen).size(), 2u);
  const auto join = Lines(kJoinPenScreen);
  ASSERT_EQ(join.size(), 1u);
  EXPECT_EQ(join[0].Pen.Mode, orb::TPenMode::Xor);
  EXPECT_EQ(join[0].X0, Left());
  EXPECT_EQ(join[0].Y0, G().WorldToPixelY(0));
  EXPECT_EQ(join[0].X, Right());
  EXPECT_EQ(join[0].Y, Top());
  EXPECT_EQ(state.t2CursorNormEdit.GetValue(), 10);
}

TEST_F(Views, EveryNormalisedPageCorrectsTheMarkersButOnlyTheFirstDrawsThem) {
  RecordStep();
  state.FMarker1Value = -50;
  for (int box : {3, 4}) {
    state.FMarker2Time = 1000;
    Paint(box);
    EXPECT_FLOAT_EQ(state.FMarker2Time, 10) << box;
    EXPECT_FLOAT_EQ(state.FMarker1Value, G().FYAxis.AxisMin) << box;
    EXPECT_TRUE(Lines(kCursor1Pen).empty());
    EXPECT_TRUE(Lines(kJoinPenScreen).empty());
  }
}

TEST_F(Views, MarkerFields) {
  struct Row {
    float t1, y1, t2, y2;
    long double dt, dy, dydt, y2y1;
  } rows[] = {
      {1, 0.2f, 3, 0.8f, 2, 0.6L, 0.3L, 4},
      {2, 0.5f, 2, 0.9f, 0, 0.4L, kFailedDivision, 1.8L},
      {1, 0, 3, 0.8f, 2, 0.8L, 0.4L, kFailedDivision},
      {2, 0, 2, 0, 0, 0, kFailedDivision, kFailedDivision},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.t1 << " " << r.y1 << " " << r.t2 << " " << r.y2);
    state.FMarker1Time = r.t1, state.FMarker1Value = r.y1;
    state.FMarker2Time = r.t2, state.FMarker2Value = r.y2;
    views.UpdateMarkerFields();
    // What the field shows for the expected value ("1e+05" for 99999.99).
    auto shown = [](long double v) {
      orb::TRealEdit field("%8.3g");
      field.SetValue(v);
      return field.Text();
    };
    EXPECT_EQ(state.dtNormEdit.Text(), shown(r.dt));
    EXPECT_EQ(state.dyNormEdit.Text(), shown(r.dy));
    EXPECT_EQ(state.dydtNormEdit.Text(), shown(r.dydt));
    EXPECT_EQ(state.y2y1NormEdit.Text(), shown(r.y2y1));
    EXPECT_EQ(state.t1CursorNormEdit.GetValue(), r.t1);
  }
}

// With smoothing on, the raw output is drawn thin and pale and the smoothed
// copy in the output colour over it, on every normalised page.
TEST_F(Views, SmoothedOutputOverTheRawOne) {
  state.SmoothCB = true;
  Record([](long double t, long double& in, long double& out) {
    in = t >= 1 ? 1 : 0;
    out = (t >= 1 ? 2 * (1 - std::exp(-(t - 1) / 1.5L)) : 0) + 0.02L * std::sin(77.7L * t * t);
  });
  ASSERT_EQ(state.FSmoothOutput.Count(), state.FNormOutput.Count());
  for (int box : {2, 3, 4}) {
    SCOPED_TRACE(box);
    Paint(box);
    const auto raw = Lines(kRawOutputColor), smoothed = Lines(kOutputColor);
    ASSERT_FALSE(raw.empty());
    ASSERT_FALSE(smoothed.empty());
    EXPECT_EQ(raw.front().Pen.Width, 1);
    EXPECT_GE(smoothed.front().Pen.Width, 2);
    const auto first = [&](orb::TColor color) {
      for (size_t i = 0; i < canvas.Ops.size(); ++i)
        if (canvas.Ops[i].Kind == TRecordedKind::LineTo && canvas.Ops[i].Pen.Color == color)
          return i;
      return canvas.Ops.size();
    };
    EXPECT_LT(first(kRawOutputColor), first(kOutputColor)) << "the smoothed curve lies on top";
  }
  state.SmoothCB = false;
  SmoothCBClick(state);
  Paint(2);
  EXPECT_TRUE(Lines(kRawOutputColor).empty());
}

TEST_F(Views, OnlyTheOutputButton) {
  RecordStep();
  state.ToolButton4Down = false;
  for (int box : {2, 3}) {
    Paint(box);
    EXPECT_TRUE(Lines(kInputColor).empty()) << box;
    EXPECT_FALSE(Lines(kOutputColor).empty()) << box;
    EXPECT_EQ(G().FYAxis.DataMin, static_cast<float>(state.FNormOutput.GetMin()));
    EXPECT_EQ(G().FYAxis.DataMax, static_cast<float>(state.FNormOutput.GetMax() * 1.1L));
  }
  state.ToolButton5Down = false;
  Paint(2);
  ASSERT_EQ(canvas.Ops.size(), 1u);  // the background alone
  EXPECT_FALSE(views.PaintBox2MouseDown(TMouseButton::Left, 500, kBox));
}

TEST_F(Views, TheModelCurveIsDashedNavyClippedAndOnlyOnIdentifikation) {
  RecordStep();
  // A model that overshoots the measured range by far.
  for (int i = 0; i <= 100; ++i) {
    state.FModelTime.Add(0.1L * i);
    state.FModelOutput.Add(6 * std::sin(0.5L * i));
  }
  for (int box : {2, 3}) {
    Paint(box);
    EXPECT_TRUE(Lines(kModelColor).empty()) << box;
  }
  Paint(4);
  const auto model = Lines(kModelColor);
  ASSERT_GT(model.size(), 20u);
  int reachingTop = 0;
  for (const TRecordedOp& op : model) {
    EXPECT_EQ(op.Pen.Width, 2);
    for (int y : {op.Y0, op.Y}) {
      EXPECT_GE(y, Top());
      EXPECT_LE(y, Bottom());
      reachingTop += y == Top();
    }
    EXPECT_GE(std::min(op.X0, op.X), Left());
    EXPECT_LE(std::max(op.X0, op.X), Right());
  }
  EXPECT_GT(reachingTop, 0);
  // Dashes: consecutive drawn pieces do not join up.
  int gaps = 0;
  for (size_t i = 1; i < model.size(); ++i)
    gaps += model[i].X0 != model[i - 1].X || model[i].Y0 != model[i - 1].Y;
  EXPECT_GT(gaps, 10);
  EXPECT_EQ(G().FLineStyle, 0);
}

TEST_F(Views, OnlyAPrintOfIdentifikationHasTheModelCurve) {
  RecordStep();
  for (int i = 0; i <= 100; ++i) state.FModelTime.Add(0.1L * i), state.FModelOutput.Add(1);
  for (int box : {2, 3, 4}) {
    TRecordingCanvas printer({.Width = 4800, .Height = 6600, .Printer = true});
    views.PrintPaint(box, printer, kBox, true);
    // Marker 1 prints navy too on "Signale normiert": its two lines are not the curve.
    int navy = 0;
    for (const TRecordedOp& op : printer.OfKind(TRecordedKind::LineTo))
      navy += op.Pen.Color == kModelColor;
    EXPECT_EQ(navy > (box == 2 ? 2 : 0), box == 4) << box;
  }
}

TEST_F(Views, DraggingAMarkerMovesItBothWaysAndStopsAtTheEdges) {
  RecordStep();
  Paint(2);
  const auto pointer = views.PaintBox2MouseDown(TMouseButton::Left, Left() + 3, kBox);
  ASSERT_TRUE(pointer);
  EXPECT_TRUE(state.FDragMarker1);
  EXPECT_EQ(*pointer, (TClientPoint{Left(), G().WorldToPixelY(0)}));
  ASSERT_TRUE(views.PaintBox2MouseMove(G().WorldToPixelX(3), G().WorldToPixelY(1), kBox));
  EXPECT_NEAR(state.FMarker1Time, 3, 0.013);
  EXPECT_NEAR(state.FMarker1Value, 1, 0.01);
  EXPECT_NEAR(static_cast<double>(state.t1CursorNormEdit.GetValue()), state.FMarker1Time, 0.005);
  ASSERT_TRUE(views.PaintBox2MouseMove(-10, -10, kBox));
  EXPECT_FLOAT_EQ(state.FMarker1Time, 0);
  EXPECT_FLOAT_EQ(state.FMarker1Value, G().FYAxis.AxisMax);
  ASSERT_TRUE(views.PaintBox2MouseMove(2000, 2000, kBox));
  EXPECT_FLOAT_EQ(state.FMarker1Time, 10);
  EXPECT_FLOAT_EQ(state.FMarker1Value, G().FYAxis.AxisMin);
  views.PaintBox2MouseUp();
  EXPECT_FALSE(views.Dragging());
}

// As on screen: navy and green copied on paper, not the pale pen colours.
TEST_F(Views, PrintingSignaleNormiertDrawsNavyAndGreenMarkersAndABlackJoin) {
  RecordStep();
  TRecordingCanvas printer({.Width = 6600, .Height = 4800, .Printer = true});
  views.PrintPaint(2, printer, kBox, true);
  EXPECT_EQ(G().FDeviceHeight, 4800);  // a landscape page keeps its height
  int markers = 0;
  for (const TRecordedOp& op : printer.OfKind(TRecordedKind::LineTo)) {
    EXPECT_NE(op.Pen.Color, kCursor1Pen);
    EXPECT_NE(op.Pen.Color, kCursor2Pen);
    if (op.Pen.Color == 0x800000 || op.Pen.Color == 0x008000) {
      EXPECT_EQ(op.Pen.Mode, orb::TPenMode::Copy);
      ++markers;
    }
    EXPECT_NE(op.Pen.Color, kJoinPenScreen);
  }
  EXPECT_EQ(markers, 4);
  const auto last = printer.OfKind(TRecordedKind::LineTo).back();
  EXPECT_EQ(last.Pen.Color, kJoinPenPrinter);
  EXPECT_EQ(last.Pen.Mode, orb::TPenMode::Copy);
}

TEST_F(Views, PrintedPages) {
  EXPECT_EQ(PaintBoxOfPage(0), 1);
  EXPECT_EQ(PaintBoxOfPage(3), 4);
  EXPECT_EQ(PaintBoxOfPage(7), 1);
  EXPECT_EQ(PaintBoxOfPage(-1), 1);
}

}  // namespace
}  // namespace velmora
