// The recordings that `velmora identify` reads, and rows made up in memory.
#pragma once

#include <string>
#include <vector>

#include "state/VelmoraRecordingFile.h"

namespace velmora {

// One row as a test or a fuzzer makes it up.
struct TRecordingRow {
  long double Time = 0;
  long double Input = 0;
  long double Output = 0;
  long double Enable = 0;
};

// Hands the rows to the sink as the reader hands a file's rows over.
void SendRows(const std::vector<TRecordingRow>& rows, IRecordingSink& sink);

// The recording `make run` uses where there is no display: a third-order lag
// with dead time answering a unit step, sampled every 0.05 s.
std::string DemoRecording();

}  // namespace velmora
