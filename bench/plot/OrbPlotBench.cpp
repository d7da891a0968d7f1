// Drawing a 1-million-sample solid curve into a 1000 x 700 image: through the
// per-column reduction, and as one line per sample for comparison.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <cmath>

#include "plot/OrbGraphic.h"
#include "plot/OrbRecordingCanvas.h"
#include "plot/qt/OrbQtCanvas.h"

namespace {

constexpr int kSamples = 1000000;
constexpr orb::TRect kRect{0, 0, 1000, 700};

struct Curve {
  orb::TSingleList time, value;
  Curve() {
    time.Reserve(kSamples);
    value.Reserve(kSamples);
    for (int i = 0; i < kSamples; ++i) {
      const double t = 10.0 * i / (kSamples - 1);
      time.Add(t);
      value.Add(1.0 - std::exp(-t / 1.5) + 0.05 * std::sin(i * 12.9898) * std::cos(i * 0.731));
    }
  }
};

const Curve& TheCurve() {
  static const Curve curve;
  return curve;
}

void Draw(benchmark::State& state, bool reduced) {
  static int argc = 1;
  static char name[] = "OrbPlotBench";
  static char* argv[] = {name, nullptr};
  static QGuiApplication app(argc, argv);
  const Curve& c = TheCurve();
  QImage image(1000, 700, QImage::Format_RGB32);
  // Scaled once, as by the paint that drew the axes; the loop times the curve alone.
  orb::TRecordingCanvas idle;
  orb::TOrbGraphic g(idle, kRect);
  {
    orb::TQtCanvas canvas(image);
    g.SetCanvas(canvas, kRect, 1, 1);
    g.SetPlotArea(false, 0.1f, 0.2f, 0.8f, 0.75f);
    g.ScaleX(c.time);
    g.ScaleY(c.value);
    g.SetCanvas(idle, kRect, 1, 1);
  }
  for (auto _ : state) {
    image.fill(Qt::white);
    orb::TQtCanvas canvas(image);
    g.SetCanvas(canvas, kRect, 1, 1);
    canvas.Pen.Width = 2;
    canvas.Pen.Color = 0x0000FF;
    if (reduced) {
      g.DrawCurve(c.time, c.value, 0, 0);
    } else {
      g.SetClipArea(g.FPlotX, g.FPlotY, g.FPlotX + g.FPlotWidth, g.FPlotY + g.FPlotHeight);
      g.MoveTo(g.WorldToPageX(c.time[0]), g.WorldToPageY(c.value[0]));
      for (int i = 1; i < kSamples; ++i)
        g.LineTo(g.WorldToPageX(c.time[i]), g.WorldToPageY(c.value[i]));
    }
    benchmark::DoNotOptimize(image.constBits());
  }
}

// The two list scans per axis that a paint adds before drawing.
void BM_ScaleAxesToMillionSamples(benchmark::State& state) {
  const Curve& c = TheCurve();
  orb::TRecordingCanvas canvas;
  orb::TOrbGraphic g(canvas, kRect);
  g.SetPlotArea(false, 0.1f, 0.2f, 0.8f, 0.75f);
  for (auto _ : state) {
    g.ScaleX(c.time);
    g.ScaleY(c.value);
    benchmark::DoNotOptimize(g.FYAxis.Scale);
  }
}

void BM_CurveReduced(benchmark::State& state) {
  Draw(state, true);
}
void BM_CurveOneLinePerSample(benchmark::State& state) {
  Draw(state, false);
}

BENCHMARK(BM_ScaleAxesToMillionSamples)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurveReduced)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurveOneLinePerSample)->Unit(benchmark::kMillisecond);

}  // namespace
