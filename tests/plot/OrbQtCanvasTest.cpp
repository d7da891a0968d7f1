// The plot object through the Qt canvas into images, offscreen: what a person
// sees of axes, labels, frame and curves, the exclusive-or pen, the reduction of
// long curves, and the printer's device.
#include "plot/qt/OrbQtCanvas.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPrinter>
#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "plot/OrbGraphic.h"

namespace orb {
namespace {

constexpr TColor kRed = 0x0000FF;
constexpr TColor kNavy = 0x800000;
constexpr TRect kImageRect{0, 0, 1000, 700};

class OrbQtCanvasTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "OrbQtCanvasTest";
    static char* argv[] = {name, nullptr};
    if (QGuiApplication::instance() == nullptr)
      app_ = std::make_unique<QGuiApplication>(argc, argv);
  }
  // Ended before the process's static objects go.
  static void TearDownTestSuite() { app_.reset(); }
  static QImage WhiteImage() {
    QImage image(1000, 700, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
  }
  static std::unique_ptr<QGuiApplication> app_;
};
std::unique_ptr<QGuiApplication> OrbQtCanvasTest::app_;

bool IsColour(const QImage& image, int x, int y, TColor color) {
  return image.pixel(x, y) == ToQColor(color).rgb();
}

bool IsDark(const QImage& image, int x, int y) {
  return qGray(image.pixel(x, y)) < 128;
}

// A step response with noise, n samples over 0..10 s.
void StepResponse(int n, TSingleList& time, TSingleList& value) {
  time.Reserve(n);
  value.Reserve(n);
  for (int i = 0; i < n; ++i) {
    const double t = 10.0 * i / (n - 1);
    const double noise = 0.05 * std::sin(i * 12.9898) * std::cos(i * 0.731);
    time.Add(t);
    value.Add(1.0 - std::exp(-t / 1.5) + noise);
  }
}

// The whole plot as a view draws it: axes, a solid and a dashed curve, the frame.
void DrawPlot(TCanvas& canvas, const TSingleList& time, const TSingleList& measured,
              const TSingleList& model) {
  TOrbGraphic g(canvas, kImageRect);
  g.SetMinFontSize(8);
  g.SetPlotArea(true, 0.1f, 0.2f, 0.8f, 0.75f);
  canvas.Pen.Width = 2;
  g.ScaleX(time);
  g.DrawXAxis("t [s]");
  g.SetYRange(static_cast<float>(measured.GetMin()), static_cast<float>(measured.GetMax()),
              g.FPlotHeight);
  g.DrawYAxis("In/Out", TAxisSide::Left);
  g.DrawCurve(time, measured, kRed, TLineStyle::Solid);
  canvas.Pen.Width = 2;
  g.DrawCurve(time, model, kNavy, TLineStyle::Dashed);
  g.DrawPlotBorder();
}

TEST_F(OrbQtCanvasTest, ArialResolvesToAFontWithItsMetrics) {
  QFont font("Arial");
  EXPECT_TRUE(QFontInfo(font).family().contains("Liberation Sans"))
      << QFontInfo(font).family().toStdString();
}

TEST_F(OrbQtCanvasTest, PlotInAnImageShowsAxesLabelsFrameAndCurves) {
  TSingleList time, measured, model;
  StepResponse(2000, time, measured);
  for (int i = 0; i < time.Count(); ++i) model.Add(1.2 * (1.0 - std::exp(-time[i] / 1.2)));
  QImage image = WhiteImage();
  {
    TQtCanvas canvas(image);
    DrawPlot(canvas, time, measured, model);
  }
  ASSERT_TRUE(image.save("OrbQtCanvasTest-plot.png"));

  // The plot area is x 100..900, y 35..560 (frame one pixel right, 2 pixels wide).
  int red = 0, navy = 0, redOutside = 0, navyOutside = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const bool inside = x >= 99 && x <= 902 && y >= 34 && y <= 561;
      if (IsColour(image, x, y, kRed)) (inside ? red : redOutside)++;
      if (IsColour(image, x, y, kNavy)) (inside ? navy : navyOutside)++;
    }
  EXPECT_GT(red, 1500);
  EXPECT_GT(navy, 500);
  EXPECT_EQ(redOutside, 0);
  EXPECT_EQ(navyOutside, 0);

  // The frame: dark along all four edges.
  int frame = 0;
  for (int x = 100; x <= 900; ++x) frame += IsDark(image, x, 560) + IsDark(image, x, 35);
  for (int y = 35; y <= 560; ++y) frame += IsDark(image, 100, y) + IsDark(image, 901, y);
  EXPECT_GE(frame, 2 * 801 + 2 * 526 - 4);

  // Labels stand below the x axis and left of the y axis, the titles in their rows.
  auto darkIn = [&](int x0, int y0, int x1, int y1) {
    int count = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) count += IsDark(image, x, y);
    return count;
  };
  EXPECT_GT(darkIn(80, 575, 920, 620), 200);  // x labels
  EXPECT_GT(darkIn(0, 30, 95, 570), 200);     // y labels and title
  EXPECT_GT(darkIn(600, 595, 900, 640), 30);  // x title
}

// Separate ordinates: the output in thousands on the right, with a title too
// long to stand beside its labels.
TEST_F(OrbQtCanvasTest, RightAxisWithPowerOfTenAndTurnedTitle) {
  TSingleList time, input, output;
  StepResponse(300, time, output);
  for (int i = 0; i < time.Count(); ++i) input.Add(time[i] > 1 ? 1.0 : 0.0);
  TSingleList scaled;
  for (int i = 0; i < output.Count(); ++i) scaled.Add(output[i] * 20000.0);
  QImage image = WhiteImage();
  {
    TQtCanvas canvas(image);
    TOrbGraphic g(canvas, kImageRect);
    g.SetMinFontSize(8);
    g.SetPlotArea(true, 0.1f, 0.2f, 0.8f, 0.75f);
    canvas.Pen.Width = 2;
    g.ScaleX(time);
    g.DrawXAxis("t [s]");
    g.ScaleY(input);
    g.FYTitleColor = kRed;
    g.DrawYAxis("In", TAxisSide::Left);
    g.DrawCurve(time, input, kRed, TLineStyle::Solid);
    g.ScaleY(scaled);
    g.FYTitleColor = 0x000080;
    g.DrawYAxis("Ausgangssignal", TAxisSide::Right);
    g.DrawCurve(time, scaled, 0x000080, TLineStyle::Solid);
    g.DrawPlotBorder();
  }
  ASSERT_TRUE(image.save("OrbQtCanvasTest-axes.png"));
  // The right title is turned and stands right of the labels, in its colour.
  int maroon = 0;
  for (int y = 0; y < 560; ++y)
    for (int x = 905; x < 1000; ++x) maroon += IsColour(image, x, y, 0x000080);
  EXPECT_GT(maroon, 50);
}

TEST_F(OrbQtCanvasTest, DashedCurveShowsItsGaps) {
  TSingleList time, line;
  for (int i = 0; i <= 100; ++i) {
    time.Add(i * 0.1);
    line.Add(0.5);
  }
  QImage image = WhiteImage();
  int row;
  {
    TQtCanvas canvas(image);
    TOrbGraphic g(canvas, kImageRect);
    g.SetPlotArea(false, 0.1f, 0.2f, 0.8f, 0.75f);
    const float yRange[] = {0.0f, 1.0f};
    g.ScaleX(time);
    g.ScaleFromValues(TAxis::Y, yRange, 2);
    g.DrawCurve(time, line, kNavy, TLineStyle::Dashed);
    row = g.WorldToPixelY(0.5f);
  }
  int runs = 0, longest = 0, current = 0;
  for (int x = 100; x <= 900; ++x) {
    if (IsColour(image, x, row, kNavy)) {
      if (current++ == 0) ++runs;
      longest = std::max(longest, current);
    } else {
      current = 0;
    }
  }
  EXPECT_NEAR(runs, 40, 1);  // 10-pixel dashes and gaps over 800 pixels
  EXPECT_LE(longest, 11);
}

TEST_F(OrbQtCanvasTest, ExclusiveOrPenShowsTheInverseAndRemovesItself) {
  QImage image = WhiteImage();
  {
    TQtCanvas canvas(image);
    TOrbGraphic g(canvas, kImageRect);
    canvas.Pen.Mode = TPenMode::Xor;
    g.MoveTo(0.5f, 0.2f);
    g.ColorLineTo(1, 0x7FFFFF, 0.5f, 0.9f);  // a cursor line: navy on white
    g.MoveTo(0.3f, 0.2f);
    g.ColorLineTo(1, 0xFF7FFF, 0.3f, 0.9f);
    g.MoveTo(0.3f, 0.2f);
    g.ColorLineTo(1, 0xFF7FFF, 0.3f, 0.9f);  // drawn twice: gone
    EXPECT_EQ(canvas.Pen.Mode, TPenMode::Xor);
    canvas.Brush.Color = 0x00FF00;
    canvas.FillRect({10, 10, 20, 20});  // fills ignore the pen mode
  }
  EXPECT_TRUE(IsColour(image, 500, 350, kNavy));
  EXPECT_TRUE(IsColour(image, 300, 350, clWhite));
  EXPECT_TRUE(IsColour(image, 15, 15, 0x00FF00));
}

int ThreadCount() {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    (void)entry;
    ++count;
  }
  return count;
}

// Exclusive-or lines of any direction, width and style give the very pixels
// Qt's own raster operation gives, without a thread of Qt's pool.
TEST_F(OrbQtCanvasTest, ExclusiveOrLinesAreQtsPixelsWithoutAThread) {
  struct Line {
    const char* name;
    QPoint from, to;
    int width;
    TPenStyle style;
  };
  const Line lines[] = {
      {"vertical", {500, 20}, {500, 680}, 1, TPenStyle::Solid},
      {"horizontal", {20, 300}, {980, 300}, 1, TPenStyle::Solid},
      {"steep upwards", {100, 690}, {340, 5}, 1, TPenStyle::Solid},
      {"shallow", {5, 100}, {995, 410}, 1, TPenStyle::Solid},
      {"dashed", {30, 650}, {970, 20}, 1, TPenStyle::Dash},
      {"wide", {800, 20}, {600, 690}, 3, TPenStyle::Solid},
      {"a point", {400, 400}, {400, 400}, 1, TPenStyle::Solid},
  };
  const auto draw = [](const Line& line, bool ours) {
    QImage image = WhiteImage();
    TQtCanvas canvas(image);
    canvas.Pen.Mode = TPenMode::Xor;
    canvas.Pen.Width = line.width;
    canvas.Pen.Style = line.style;
    canvas.Pen.Color = 0x7FFFFF;
    if (ours) {
      canvas.MoveTo(line.from.x(), line.from.y());
      canvas.LineTo(line.to.x(), line.to.y());
    } else {  // the same pen, the line drawn by Qt in one call
      canvas.MoveTo(-50, -50);
      canvas.LineTo(-50, -50);  // applies the pen, off the image
      canvas.Painter().drawLine(line.from, line.to);
    }
    canvas.Painter().end();
    return image;
  };
  const int threads = ThreadCount();
  std::vector<QImage> ours;
  for (const Line& line : lines) ours.push_back(draw(line, true));
  EXPECT_EQ(ThreadCount(), threads);
  for (size_t i = 0; i < std::size(lines); ++i) {
    SCOPED_TRACE(lines[i].name);
    EXPECT_TRUE(ours[i] == draw(lines[i], false));  // Qt's own starts its pool's threads
  }
}

TEST_F(OrbQtCanvasTest, ReducedMillionSampleCurveLooksLikeOneLinePerSample) {
  TSingleList time, value;
  StepResponse(1000000, time, value);
  auto draw = [&](bool reduced) {
    QImage image = WhiteImage();
    TQtCanvas canvas(image);
    TOrbGraphic g(canvas, kImageRect);
    g.SetPlotArea(false, 0.1f, 0.2f, 0.8f, 0.75f);
    g.ScaleX(time);
    g.ScaleY(value);
    canvas.Pen.Width = 2;
    canvas.Pen.Color = kRed;
    if (reduced) {
      g.DrawCurve(time, value, 0, 0);
    } else {  // the reference: one clipped line per sample
      g.SetClipArea(g.FPlotX, g.FPlotY, g.FPlotX + g.FPlotWidth, g.FPlotY + g.FPlotHeight);
      g.MoveTo(g.WorldToPageX(time[0]), g.WorldToPageY(value[0]));
      for (int i = 1; i < time.Count(); ++i)
        g.LineTo(g.WorldToPageX(time[i]), g.WorldToPageY(value[i]));
    }
    return image;
  };
  const QImage reduced = draw(true);
  const QImage exact = draw(false);
  int differing = 0, curve = 0;
  for (int y = 0; y < reduced.height(); ++y)
    for (int x = 0; x < reduced.width(); ++x) {
      differing += reduced.pixel(x, y) != exact.pixel(x, y);
      curve += exact.pixel(x, y) != QColor(Qt::white).rgb();
    }
  EXPECT_GT(curve, 10000);
  EXPECT_LE(differing, reduced.width() * reduced.height() / 1000) << differing << " pixels differ";
}

TEST_F(OrbQtCanvasTest, PrinterDeviceGivesItsPrintableAreaAndResolution) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName("OrbQtCanvasTest-print.pdf");
  printer.setPageOrientation(QPageLayout::Portrait);
  TQtCanvas canvas(printer);
  EXPECT_TRUE(canvas.IsPrinter());
  EXPECT_EQ(canvas.DeviceCaps(TDeviceCap::LogPixelsY), printer.resolution());
  EXPECT_EQ(canvas.DeviceCaps(TDeviceCap::HorzRes), printer.width());
  TOrbGraphic g(canvas, kImageRect);  // the rectangle is ignored on the printer
  EXPECT_EQ(g.FDeviceWidth, printer.width());
  EXPECT_EQ(g.FDeviceHeight, static_cast<int>(std::lround(1.0 * printer.width() * printer.width() /
                                                          printer.height())));
  TSingleList time, value;
  StepResponse(500, time, value);
  DrawPlot(canvas, time, value, value);
}

}  // namespace
}  // namespace orb
