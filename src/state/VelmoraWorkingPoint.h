// The working point and the step of a measured log, found from the recorded
// signals, so that a step test needs no value typed by hand.
#pragma once

#include <cstdint>
#include <string>

#include "state/VelmoraState.h"

namespace velmora {

struct TWorkingPoint {
  long double TStep = 0;  // the first sample past half of the input's change
  long double InOffset = 0, OutOffset = 0;
  long double T1 = 0, T2 = 0;  // the time window around the step's response
  bool Baseline = true;        // samples before the step gave the offsets
};

// From time, input and output of n >= 1 samples:
// - the step is where the input first leaves its initial level by more than
//   half of its largest change, so noise below half the step does not count;
// - the offsets are the means of input and output before the step, to the
//   samples' precision (the shortest decimal that rounds to the mean's single);
// - without samples before the step (the log starts at it, or the input never
//   moves, or the input starts away from the offset given and the output
//   already responds before the change found, which is then the next step)
//   the input offset is the one given and the output
//   offset the output's level before it leaves its noise band;
// - the window starts at the last sample before the step (at the first sample
//   without a baseline) and ends before the input leaves its
//   stepped level again, or at the end.
TWorkingPoint FindWorkingPoint(const float* time, const float* input, const float* output,
                               int32_t n, long double givenInOffset);

// The index of the first of n >= 1 input samples past half of the input's
// largest change from its initial level; n when the input never changes by
// more than its noise.
int32_t StepIndex(const float* input, int32_t n);

// The recorded signals' working point; the input offset given is the one
// InOffsetEdit holds.
TWorkingPoint FindWorkingPoint(TBlockState& state);

// The hint of a working point found without a baseline.
extern const char* const kNoBaselineHint;

// Shows a value in a field with as many digits as reading it back exactly
// takes, so the value used is the value found, not its rounded display.
void SetExactValue(orb::TRealEdit& field, long double value);

}  // namespace velmora
