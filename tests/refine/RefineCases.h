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

}  // namespace velmora::test
