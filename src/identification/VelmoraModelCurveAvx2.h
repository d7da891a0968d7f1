// The AVX2 kernel of the model curves, for processors that have it.
#pragma once

#include <cstdint>

namespace velmora {

// e^x of n arguments (a multiple of 4, both arrays 32-byte aligned).
void ExpBlockAvx2(const double* arguments, double* values, int32_t n);

}  // namespace velmora
