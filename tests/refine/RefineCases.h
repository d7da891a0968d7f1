// Models of every structure and exact or noisy step responses of them.
#pragma once

#include <random>
#include <string>
#include <vector>

#include "refine/RefineModels.h"

namespace velmora::test {

struct TModelCase {
  std::string Name;
  TStepModel Model;
};

// One model per structure, with the limits that need care: equal lags, a
// damping near 1, a plant without self-regulation.
inline std::vector<TModelCase> ModelCases(double deadTime) {
  using K = TStructureKind;
  return {
      {"PT1", {K::kPT1Tt, 1, {2, 3, deadTime}}},
      {"PT2", {K::kPT2Tt, 1, {0.8, 4, 1, deadTime}}},
      {"PT2Equal", {K::kPT2Tt, 1, {1.5, 1.5, 1.5, deadTime}}},
      {"PT2NearlyEqual", {K::kPT2Tt, 1, {1.5, 1.5, 1.5 * (1 + 1e-7), deadTime}}},
      {"PT4", {K::kPTnTt, 4, {3, 1, deadTime}}},
      {"PT3", {K::kPT3Tt, 1, {1.2, 3, 1, deadTime}}},
      {"PT3Equal", {K::kPT3Tt, 1, {1, 1, 1, deadTime}}},
      {"PT2S", {K::kPT2STt, 1, {2, 0.2, 0.5, deadTime}}},
      {"PT2SNearlyAperiodic", {K::kPT2STt, 1, {1, 0.999, 1, deadTime}}},
      {"IT1", {K::kIT1Tt, 1, {0.5, 2, deadTime}}},
  };
}

struct TRecording {
  std::vector<float> Time;
  std::vector<float> Output;
  double NoiseFloor = 0;  // sum of the squared noise samples
};

// n samples over [0, duration]; noise is Gaussian with the given standard
// deviation, from a fixed seed.
inline TRecording Record(const TStepModel& model, int n, double duration, double noise = 0,
                         unsigned seed = 7) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> normal(0, noise);
  TRecording r;
  for (int i = 0; i < n; ++i) {
    const double t = duration * i / (n - 1);
    const double e = noise > 0 ? normal(rng) : 0;
    r.Time.push_back(static_cast<float>(t));
    r.Output.push_back(static_cast<float>(StepResponse(model, t) + e));
    r.NoiseFloor += e * e;
  }
  return r;
}

// The input kinds a test holds: a step that ramps over 5 samples, a step up
// and back down, three steps of different heights, and a pseudo-random binary
// signal that holds each value for `hold` samples. The first sample is 0.
enum class TInputKind { kRamp, kUpDown, kThreeSteps, kPrbs };

inline std::vector<float> MakeInput(TInputKind kind, int n, int hold = 8, unsigned seed = 3) {
  std::vector<float> u(n, 0.0f);
  std::mt19937 rng(seed);
  float level = 0;
  for (int k = 1; k < n; ++k) {
    switch (kind) {
      case TInputKind::kRamp:
        u[k] = static_cast<float>(std::min(1.0, k / 5.0));
        break;
      case TInputKind::kUpDown:
        u[k] = k < n / 2 ? 1.0f : 0.0f;
        break;
      case TInputKind::kThreeSteps:
        u[k] = k < n / 3 ? 1.0f : k < 2 * n / 3 ? 2.5f : 0.5f;
        break;
      case TInputKind::kPrbs:
        if ((k - 1) % hold == 0) level = (rng() & 1) ? 1.0f : -1.0f;
        u[k] = level;
        break;
    }
  }
  return u;
}

struct TDrivenRecording {
  std::vector<float> Time, Input, Output;
  double NoiseFloor = 0;
};

// The exact response to the input held between samples: the step responses
// of its changes added up. Noise as in Record.
inline TDrivenRecording RecordDriven(const TStepModel& model, const std::vector<float>& input,
                                     double h, double noise = 0, unsigned seed = 7) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> normal(0, noise);
  TDrivenRecording r;
  r.Input = input;
  const size_t n = input.size();
  std::vector<double> y(n, 0.0);
  for (size_t k = 0; k < n; ++k) {
    const double change = input[k] - (k > 0 ? input[k - 1] : 0.0f);
    if (change == 0) continue;
    for (size_t i = k + 1; i < n; ++i) y[i] += change * StepResponse(model, (i - k) * h);
  }
  for (size_t i = 0; i < n; ++i) {
    const double e = noise > 0 ? normal(rng) : 0;
    r.Time.push_back(static_cast<float>(i * h));
    r.Output.push_back(static_cast<float>(y[i] + e));
    r.NoiseFloor += e * e;
  }
  return r;
}

}  // namespace velmora::test
