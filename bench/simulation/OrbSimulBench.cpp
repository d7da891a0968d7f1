// Step responses of 1 M grid points: a third-order lag with a dead time of 150
// grid steps, and an eighth-order lag; beside them the same third-order
// difference equation in plain doubles, the floor a noisy machine is measured
// against.
#include <benchmark/benchmark.h>

#include <vector>

#include "simulation/OrbSimul.h"

namespace {

constexpr int32_t kPoints = 1'000'000;
constexpr long double kDuration = 100;

// K / ((1 + s)(1 + 2 s)...(1 + order s)) with a dead time of the given steps.
orb::TTransferModel Lag(int32_t order, int32_t deadSteps) {
  orb::TTransferModel model;
  model.NumDegree = 0;
  model.DenDegree = order;
  model.Num[0] = 1.7L;
  model.Den[0] = 1;
  for (int32_t k = 1; k <= order; ++k) {
    for (int32_t j = k; j >= 1; --j) model.Den[j] = model.Den[j] + k * model.Den[j - 1];
  }
  model.DeadTime = deadSteps * (kDuration / (kPoints - 1));
  return model;
}

void Simulate(benchmark::State& state, const orb::TTransferModel& model) {
  orb::TSingleList time;
  orb::TSingleList output;
  bool overflow = false;
  for (auto _ : state) {
    orb::SimulateModel(model, kPoints, time, kDuration, output, overflow);
    benchmark::DoNotOptimize(output.Data());
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_SimulateThirdOrderWithDeadTime(benchmark::State& state) {
  Simulate(state, Lag(3, 150));
}
BENCHMARK(BM_SimulateThirdOrderWithDeadTime)->Unit(benchmark::kMillisecond);

void BM_SimulateEighthOrder(benchmark::State& state) {
  Simulate(state, Lag(8, 0));
}
BENCHMARK(BM_SimulateEighthOrder)->Unit(benchmark::kMillisecond);

// x = Phi x + Gamma, y = C x in doubles, stored as singles.
void BM_DoubleFloorThirdOrder(benchmark::State& state) {
  const double phi[3][3] = {{0.99, 0.01, 0.0}, {-0.001, 0.98, 0.01}, {-0.002, -0.003, 0.97}};
  const double gamma[3] = {1e-6, 1e-4, 1e-2};
  const double c[3] = {0.17, 0.0, 0.0};
  std::vector<float> output(kPoints);
  for (auto _ : state) {
    double x0 = 0, x1 = 0, x2 = 0;
    for (int32_t i = 0; i < kPoints; ++i) {
      const double n0 = phi[0][0] * x0 + phi[0][1] * x1 + phi[0][2] * x2 + gamma[0];
      const double n1 = phi[1][0] * x0 + phi[1][1] * x1 + phi[1][2] * x2 + gamma[1];
      const double n2 = phi[2][0] * x0 + phi[2][1] * x1 + phi[2][2] * x2 + gamma[2];
      x0 = n0;
      x1 = n1;
      x2 = n2;
      output[i] = static_cast<float>(c[0] * x0 + c[1] * x1 + c[2] * x2);
    }
    benchmark::DoNotOptimize(output.data());
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_DoubleFloorThirdOrder)->Unit(benchmark::kMillisecond);

}  // namespace
