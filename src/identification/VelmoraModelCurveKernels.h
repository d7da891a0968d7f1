// The vector kernels the model curves can run on. The curves' error bound
// assumes of a kernel only SLEEF's 1-ULP bound of its exponential and cosine,
// so every kernel gives the same singles; the tests run each one the
// processor can execute.
#pragma once

#include <cstdint>
#include <span>

#include "identification/VelmoraModelCurve.h"

namespace velmora {

struct TCurveKernel {
  const char* Name;
  // Whether the processor can execute the kernel.
  bool (*Supported)();
  // values[i] = e^arguments[i] and cos(arguments[i]) for i < n (a multiple of
  // 4, both arrays 32-byte aligned).
  void (*Exp)(const double* arguments, double* values, int32_t n);
  void (*Cos)(const double* arguments, double* values, int32_t n);
};

// Every kernel the build contains, the four-lane AVX2 one first.
std::span<const TCurveKernel> CurveKernels();

// The fastest kernel the processor can execute, as EvaluateModelCurve uses it.
const TCurveKernel& FastestCurveKernel();

// EvaluateModelCurve on the given kernel, which the processor must support.
int32_t EvaluateModelCurveWith(const TCurveKernel& kernel, const TClosedModel& model,
                               const float* times, float* values, int32_t n);

}  // namespace velmora
