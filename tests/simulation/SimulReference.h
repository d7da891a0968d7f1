// The grid run of SimulateModel by the single routines, step by step: the
// reference that its fast loops must match bit for bit.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "simulation/OrbSimul.h"

namespace orb::test {

struct TReferenceRun {
  std::vector<float> Time;
  std::vector<float> Output;
  bool Overflow = false;
};

// For a model that SimulateModel runs: the times are the extended products
// k T, and the run stops at the first output beyond 1e15 or not a number.
inline TReferenceRun ReferenceRun(const TTransferModel& model, int32_t n, long double duration) {
  const int32_t order = model.DenDegree;
  const long double step = duration / (n - 1);
  TMatrix a;
  TVector b;
  TVector c;
  long double d = 0;
  BuildStateSpace(order, model.NumDegree, model.Den, model.Num, a, b, c, d);
  TMatrix phi;
  TVector gamma;
  DiscretizeModel(a, b, order, step, 1e-10L, 20, phi, gamma);
  TVector x;
  TDelayBuffer buffer;
  TReferenceRun run{{0}, {static_cast<float>(model.DeadTime == 0 ? d : 0)}};
  for (int32_t i = 1; i < n; ++i) {
    const long double y = StepModel(phi, gamma, c, d, order, 1, x);
    if (!(std::fabs(y) <= 1e15L)) {
      run.Overflow = true;
      break;
    }
    run.Output.push_back(static_cast<float>(DelayOutput(step, model.DeadTime, y, buffer)));
    run.Time.push_back(static_cast<float>(static_cast<long double>(i) * step));
  }
  return run;
}

}  // namespace orb::test
