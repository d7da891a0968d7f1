#include "tools/velmora/VelmoraRecording.h"

#include <cmath>
#include <cstdio>

namespace velmora {

void SendRows(const std::vector<TRecordingRow>& rows, IRecordingSink& sink) {
  if (rows.empty()) return;
  sink.Start(rows.size() >= 2 ? rows[1].Time - rows[0].Time : 0);
  std::vector<TRecordingSample> samples;
  samples.reserve(rows.size());
  for (const TRecordingRow& row : rows)
    samples.push_back(
        {static_cast<float>(row.Input), static_cast<float>(row.Output), row.Enable > 2.5L});
  sink.Rows(samples.data(), samples.size());
}

std::string DemoRecording() {
  // K = 2, three equal lags of 1.5 s, dead time 0.8 s, unit step at t = 0.
  constexpr double K = 2, T = 1.5, Tt = 0.8, dt = 0.05;
  constexpr int rows = 800;
  std::string text = "# Demo: P-T3 with dead time, unit step at t = 0\ntime;input;output\n";
  char line[96];
  for (int i = 0; i < rows; ++i) {
    const double t = i * dt;
    const double x = (t - Tt) / T;
    const double y = t < Tt ? 0 : K * (1 - std::exp(-x) * (1 + x + x * x / 2));
    std::snprintf(line, sizeof line, "%.2f;1;%.9g\n", t, y);
    text += line;
  }
  return text;
}

}  // namespace velmora
