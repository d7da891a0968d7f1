// The views on a run of one million samples, offscreen: the end of the run
// with the repaint of the four plots, and one step of a cursor or marker drag
// (the handler, the fields and the overlay over the kept plot image).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>

#include "plot/qt/OrbQtCanvas.h"
#include "state/VelmoraRun.h"
#include "views/VelmoraViews.h"
#include "views/qt/VelmoraViewsQt.h"

namespace velmora {
namespace {

constexpr int kSamples = 1'000'000;
constexpr orb::TRect kBox{0, 0, 1000, 650};

// A recorded step response with a little noise, kSamples samples over 100 s.
void Record(TBlockState& state) {
  const long double h = 100.0L / kSamples;
  InitSimulation(state, h, {0, 0, 0});
  for (int i = 1; i < kSamples; ++i) {
    const long double t = h * i;
    const long double y = 2 * (1 - std::exp(-t / 12)) + 0.01L * std::sin(i * 12.9898L);
    Simulate(state, h, {1, y, 0});
  }
}

void BM_EndOfRunWithFourRepaints(benchmark::State& bench) {
  TBlockState state;
  Record(state);
  TPlotViews views(state);
  for (auto _ : bench) {
    EndSimulation(state);
    for (int n = 1; n <= 4; ++n) benchmark::DoNotOptimize(RenderPlot(views, n, kPlotImageSize));
  }
}
BENCHMARK(BM_EndOfRunWithFourRepaints)->Unit(benchmark::kMillisecond);

// The two parts of the above: the end of the run alone, and one plot's repaint.
void BM_EndOfRunAlone(benchmark::State& bench) {
  TBlockState state;
  Record(state);
  for (auto _ : bench) EndSimulation(state);
}
BENCHMARK(BM_EndOfRunAlone)->Unit(benchmark::kMillisecond);

void BM_RepaintOfOnePlot(benchmark::State& bench) {
  TBlockState state;
  Record(state);
  EndSimulation(state);
  TPlotViews views(state);
  const int paintBox = static_cast<int>(bench.range(0));
  for (auto _ : bench) benchmark::DoNotOptimize(RenderPlot(views, paintBox, kPlotImageSize));
}
BENCHMARK(BM_RepaintOfOnePlot)->DenseRange(1, 4)->Unit(benchmark::kMillisecond);

// One mouse move of a drag and the paint it asks for: the kept image put back
// and the overlay lines drawn over it.
void DragStep(benchmark::State& bench, int paintBox) {
  TBlockState state;
  Record(state);
  EndSimulation(state);
  TPlotViews views(state);
  QImage kept(kBox.Right, kBox.Bottom, QImage::Format_RGB32);
  {
    orb::TQtCanvas canvas(kept);
    views.PaintPlot(paintBox, canvas, kBox, false);
  }
  QImage screen(kept.size(), QImage::Format_RGB32);
  const bool taken = (paintBox == 1 ? views.PaintBox1MouseDown(TMouseButton::Left, 100, kBox)
                                    : views.PaintBox2MouseDown(TMouseButton::Left, 100, kBox))
                         .has_value();
  if (!taken) bench.SkipWithError("nothing to drag");
  int step = 0;
  for (auto _ : bench) {
    const int x = 150 + step % 700, y = 100 + step % 400;
    ++step;
    if (paintBox == 1)
      views.PaintBox1MouseMove(x, kBox);
    else
      views.PaintBox2MouseMove(x, y, kBox);
    QPainter painter(&screen);
    painter.drawImage(0, 0, kept);
    orb::TQtCanvas overlay(painter);
    views.DrawOverlayLines(paintBox, overlay, kBox);
  }
}

void BM_CursorDragStep(benchmark::State& bench) {
  DragStep(bench, 1);
}
void BM_MarkerDragStep(benchmark::State& bench) {
  DragStep(bench, 2);
}
BENCHMARK(BM_CursorDragStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MarkerDragStep)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora

// The application lives in main, so it is gone before Qt's own statics are
// destroyed at exit.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
