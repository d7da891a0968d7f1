// Noisy step recordings of seven ordinary plants, and a harness that runs them
// through the block as a host run would: recording, normalisation, smoothing of
// the normalised output, plant analysis. It measures how often the analysis
// finds the plant type and the gain.
#pragma once

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "components/OrbMessages.h"
#include "identification/VelmoraIdent.h"
#include "state/VelmoraRun.h"

namespace velmora::test {

struct TPlantKind {
  std::string Name;
  long double Gain;
  long double DeadTime;
  long double Duration;
  bool Oscillating;
  std::function<long double(long double)> Step;  // unit-step response without the gain
};

// n equal lags of time constant tc.
inline long double EqualLags(long double t, int n, long double tc) {
  const long double x = t / tc;
  long double term = 1, sum = 0;
  for (int j = 0; j < n; ++j) sum += term, term *= x / (j + 1);
  return 1 - std::exp(-x) * sum;
}

inline long double TwoLags(long double t, long double a, long double b) {
  return 1 - (a * std::exp(-t / a) - b * std::exp(-t / b)) / (a - b);
}

// An underdamped second-order lag of damping d and natural frequency w0.
inline long double Oscillation(long double t, long double d, long double w0) {
  const long double root = std::sqrt(1 - d * d), wd = w0 * root;
  return 1 - std::exp(-d * w0 * t) * (std::cos(wd * t) + d / root * std::sin(wd * t));
}

inline std::vector<TPlantKind> PlantKinds() {
  return {
      {"P-T1-Tt", 2.0L, 1.0L, 30, false, [](long double t) { return EqualLags(t, 1, 3); }},
      {"P-T2", 1.5L, 0, 30, false, [](long double t) { return TwoLags(t, 2, 1); }},
      {"P-T3", 1.0L, 0, 25, false, [](long double t) { return EqualLags(t, 3, 1); }},
      {"P-T2-Tt", 0.8L, 2.0L, 40, false, [](long double t) { return TwoLags(t, 4, 1); }},
      {"P-T4-Tt", 3.0L, 1.5L, 30, false, [](long double t) { return EqualLags(t, 4, 1); }},
      {"P-T2S 0.3", 1.0L, 0, 30, true, [](long double t) { return Oscillation(t, 0.3L, 1); }},
      {"P-T2S 0.2", 2.0L, 0.5L, 60, true, [](long double t) { return Oscillation(t, 0.2L, 0.5L); }},
  };
}

inline const std::vector<double>& NoiseLevels() {
  static const std::vector<double> levels{0.002, 0.005, 0.01, 0.02, 0.05};
  return levels;
}

struct TRecordingRow {
  long double Time, Input, Output;
};

// How a recording is taken: its length against the plant's own duration, and
// the part of it before the input step (stepPart 10: the first tenth).
struct TRecordingShape {
  long double DurationScale = 1;
  int StepPart = 10;
};

// n samples over the plant's duration; the unit input step comes after the
// shape's part of the record, the output carries white noise of the given
// fraction of the output's step height.
inline std::vector<TRecordingRow> MakeRecording(const TPlantKind& plant, double noise, int n,
                                                unsigned seed, TRecordingShape shape = {}) {
  std::mt19937 random(seed);
  std::normal_distribution<double> normal(0, noise * static_cast<double>(plant.Gain));
  const long double dt = shape.DurationScale * plant.Duration / (n - 1);
  const int stepAt = n / shape.StepPart;
  std::vector<TRecordingRow> rows;
  for (int i = 0; i < n; ++i) {
    const long double age = (i - stepAt) * dt - plant.DeadTime;
    const long double clean = age > 0 ? plant.Gain * plant.Step(age) : 0;
    rows.push_back({i * dt, i >= stepAt ? 1.0L : 0.0L, clean + normal(random)});
  }
  return rows;
}

class TSilentSink : public orb::IMessageSink {
 public:
  void ShowMessageBox(const std::string&, const std::string&, unsigned) override {}
};

// Records the rows as a host run would and normalises them (the window becomes
// the whole run).
inline void RunRecording(TBlockState& state, const std::vector<TRecordingRow>& rows) {
  const long double dt = rows[1].Time - rows[0].Time;
  InitSimulation(state, dt, {rows[0].Input, rows[0].Output, 0});
  for (size_t i = 1; i < rows.size(); ++i) Simulate(state, dt, {rows[i].Input, rows[i].Output, 0});
  EndSimulation(state);
}

struct TAnalysisRates {
  int Recordings = 0;
  int TypeRight = 0;       // "mit Ausgleich", and "schwingfähig" exactly for the oscillating
  int SelfRegulating = 0;  // "mit Ausgleich" alone
  int GainRight = 0;       // KS within 3 % of the plant's gain
  std::vector<std::string> Failures;
  double TypeRate() const { return double(TypeRight) / Recordings; }
  double SelfRegulatingRate() const { return double(SelfRegulating) / Recordings; }
  double GainRate() const { return double(GainRight) / Recordings; }
};

// Every plant, noise level and length (600 and 3000 samples), each with
// `seeds` noise draws; `smooth` replaces the normalised output before the
// analysis runs.
inline TAnalysisRates MeasureAnalysisRates(const std::function<void(TBlockState&)>& smooth,
                                           int seeds, TRecordingShape shape = {}) {
  TSilentSink silent;
  orb::TScopedMessageSink scoped(&silent);
  TAnalysisRates rates;
  unsigned seed = 1;
  for (const TPlantKind& plant : PlantKinds())
    for (double noise : NoiseLevels())
      for (int n : {600, 3000})
        for (int draw = 0; draw < seeds; ++draw) {
          TBlockState state;
          RunRecording(state, MakeRecording(plant, noise, n, seed++, shape));
          smooth(state);
          AnalyzeButtonClick(state);
          const bool type = state.Type1RB && state.Type5RB == plant.Oscillating;
          const bool gain =
              state.Type1RB && std::fabs(state.KSEdit.GetValue() / plant.Gain - 1) <= 0.03L;
          ++rates.Recordings;
          rates.TypeRight += type;
          rates.SelfRegulating += state.Type1RB;
          rates.GainRight += gain;
          if (!type || !gain)
            rates.Failures.push_back(
                plant.Name + " noise " + std::to_string(noise) + " n " + std::to_string(n) +
                ": type " + std::to_string(state.Type1RB + 2 * state.Type2RB + 3 * state.Type3RB) +
                (state.Type5RB ? " schwingfähig" : "") + ", KS " +
                std::to_string(static_cast<double>(state.KSEdit.GetValue())));
        }
  return rates;
}

}  // namespace velmora::test
