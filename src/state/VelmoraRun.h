// The block's side of a simulation run: recording the samples, and preparing
// the recording at the start and end of a run. The window's repaints and status
// go through the state's view.
#pragma once

#include <cstring>
#include <new>

#include "state/VelmoraState.h"

namespace velmora {

// The three input values a host step hands over: input signal, output signal, enable.
struct TStepInputs {
  long double Input = 0;
  long double Output = 0;
  long double Enable = 0;
};

static_assert(sizeof(long double) >= 10 && __LDBL_MANT_DIG__ == 64,
              "long double must be the x87 80-bit extended type");

// Loads one packed 10-byte extended value straight into the FPU where there is one.
inline long double ReadExtended(const unsigned char* bytes) {
  long double value;
#if defined(__x86_64__) || defined(__i386__)
  asm("fldt %1" : "=t"(value) : "m"(*reinterpret_cast<const unsigned char(*)[10]>(bytes)));
#else
  std::memcpy(&value, bytes, 10);
#endif
  return value;
}

// The value rounded to single precision, held in an SSE register from then on:
// else the compiler carries the extended value along to where the single is
// stored and spills it on the way through slow 80-bit stores and loads.
inline float HeldSingle(long double value) {
  float single = static_cast<float>(value);
  asm("" : "+x"(single));
  return single;
}

// Reads the host's packed array of three 10-byte x87 extended values.
TStepInputs ReadPackedInputs(const void* inputs);

// The enable gate: "not above 2.5" also holds a NaN back.
inline bool HeldBack(const TBlockState& state, long double enable) {
  return state.FEnableInput && !(enable > 2.5L);
}

// Takes back a step appended half-way when memory ran out, so the three lists
// keep one length, and ends the recording of the run with a message.
void EndFullRecording(TBlockState& state, int32_t count);

// Appends the three values of one step, or none of them.
inline void AppendStep(TBlockState& state, float time, float input, float output) {
  if (state.FRecordingFull) return;
  const int32_t count = state.FRecTime.Count();
  try {
    state.FRecTime.AddSingle(time);
    state.FRecInput.AddSingle(input);
    state.FRecOutput.AddSingle(output);
  } catch (const std::bad_alloc&) {
    EndFullRecording(state, count);
    return;
  }
  ++state.FSampleCount;
}

inline void AppendSample(TBlockState& state, long double stepWidth, long double input,
                         long double output) {
  AppendStep(state, static_cast<float>(state.FSampleCount * stepWidth), static_cast<float>(input),
             static_cast<float>(output));
}

// Whether each of the three lists has room for one more value, so that
// appending a step allocates nothing and cannot throw.
inline bool HasRoomForStep(const TBlockState& state) {
  const auto room = [](const orb::TSingleList& list) {
    return static_cast<size_t>(list.Count()) < list.CapacityBytes() / sizeof(float);
  };
  return room(state.FRecTime) && room(state.FRecInput) && room(state.FRecOutput);
}

// Appends one sample unless the enable gate holds it back.
void RecordSample(TBlockState& state, long double stepWidth, const TStepInputs& inputs);

// The same for the host's packed inputs, reading only what the step needs. It
// runs once per host step, so it is inline.
inline void RecordPackedSample(TBlockState& state, long double stepWidth, const void* inputs) {
  const auto* bytes = static_cast<const unsigned char*>(inputs);
  if (state.FEnableInput && HeldBack(state, ReadExtended(bytes + 20))) return;
  if (state.FRecordingFull) return;
  AppendStep(state, HeldSingle(state.FSampleCount * stepWidth), HeldSingle(ReadExtended(bytes)),
             HeldSingle(ReadExtended(bytes + 10)));
}
// Start of a run: clears the recording, resets the results, records the first sample.
void InitSimulation(TBlockState& state, long double stepWidth, const TStepInputs& inputs);
void Simulate(TBlockState& state, long double stepWidth, const TStepInputs& inputs);
// End of a run: the window becomes the whole run, the offsets 0, and the
// recording is normalised.
void EndSimulation(TBlockState& state);
// Every identification result back to 0 and the method buttons disabled.
void ResetResults(TBlockState& state);
// The plant type and gains back to their state at a run's start, before an
// analysis decides them again: a failed one leaves no old type or gain behind,
// and "aperiodisch" stands unless the new analysis finds an oscillation.
void ClearAnalysis(TBlockState& state);
// Tells the window that the results it derived from the recording are gone.
void ClearDerivedResults(const TBlockState& state);

}  // namespace velmora
