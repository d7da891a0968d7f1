// In measured mode the comparison's "best" model is the simplest one that fits
// as well as the data can tell, and a lag too short to see on the sampling
// grid is dropped from the model shown.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "compare/VelmoraCompare.h"

namespace velmora {

// The model without its lags below a tenth of the step width, each dropped
// lag added to the dead time so that the mean delay stays: a P-T2-Tt or a
// P-T3-Tt with one such lag becomes a P-T1-Tt (or a P-Tn-Tt of n = 2).
// Structures without a lag to spare come back as they are.
TStepModel DropShortLags(const TStepModel& model, double stepWidth);

// The free parameters of a model: its ParamCount, and the order n of a
// P-Tn-Tt above 1, which was chosen as well.
int32_t FreeParameters(const TStepModel& model);

// Moves to the front the row with a model whose Bayesian information
// criterion  FQS / s^2 + k ln N  is lowest (k its free parameters, N the
// samples), the others keeping their order. s^2 is the noise variance, or the
// residual variance of the lowest FQS where the models fit worse than the
// noise, so that a structure is preferred only when it fits significantly
// better than a simpler one. Only rows within 1 % of the lowest FQS compete.
void PutSimplestAdequateFirst(std::vector<TCompareRow>& rows, size_t samples, long double sigma);

// When the output overshoots its final level by more than the noise band
// before its last tenth, the oscillating structure is refined whatever the
// classification said: a P-T2S row without a model gets one seeded from the
// first overshoot (damping from its height, w0 from its time) and refined.
// Returns whether it did.
bool RefineOvershoot(std::vector<TCompareRow>& rows, std::span<const float> time,
                     std::span<const float> output, long double sigma);

// Drops the short lags of every refined model and measures its fit again.
void DropShortLags(std::vector<TCompareRow>& rows, std::span<const float> time,
                   std::span<const float> input, std::span<const float> output);

// For a response that has not settled within the record: that KS, read from
// its last samples, is only a lower bound, and the gain of the best model,
// whose refinement fitted it freely. "" for any other response.
std::string NotSettledNote(const TBlockState& state, const std::vector<TCompareRow>& rows);

}  // namespace velmora
