// The block's side of a simulation run: recording the samples, and preparing
// the recording at the start and end of a run. The window's repaints and status
// go through the state's view.
#pragma once

#include "state/VelmoraState.h"

namespace velmora {

// The three input values a host step hands over: input signal, output signal, enable.
struct TStepInputs {
  long double Input = 0;
  long double Output = 0;
  long double Enable = 0;
};

// Reads the host's packed array of three 10-byte x87 extended values.
TStepInputs ReadPackedInputs(const void* inputs);

// Appends one sample unless the enable gate holds it back.
void RecordSample(TBlockState& state, long double stepWidth, const TStepInputs& inputs);
// The same for the host's packed inputs, reading only what the step needs.
void RecordPackedSample(TBlockState& state, long double stepWidth, const void* inputs);
// Start of a run: clears the recording, resets the results, records the first sample.
void InitSimulation(TBlockState& state, long double stepWidth, const TStepInputs& inputs);
void Simulate(TBlockState& state, long double stepWidth, const TStepInputs& inputs);
// End of a run: the window becomes the whole run, the offsets 0, and the
// recording is normalised.
void EndSimulation(TBlockState& state);
// Every identification result back to 0 and the method buttons disabled.
void ResetResults(TBlockState& state);

}  // namespace velmora
