// The exponentials of the model curves four at a time. This file alone is
// compiled for AVX2 and FMA; it is called only after a runtime check of the
// processor, so the rest of the block runs on any x86-64.
#include <immintrin.h>
#include <sleef.h>

#include "identification/VelmoraModelCurveAvx2.h"

namespace velmora {

// SLEEF states the same 1-ULP bound for this variant as for the two-lane one,
// so the error bound of the curves holds with either. Nothing here but loads,
// calls and stores: there is no arithmetic that FMA could contract.
void ExpBlockAvx2(const double* arguments, double* values, int32_t n) {
  for (int32_t i = 0; i < n; i += 4)
    _mm256_store_pd(values + i, Sleef_expd4_u10avx2(_mm256_load_pd(arguments + i)));
}

}  // namespace velmora
