// The measured-data step after every normalisation: the noise estimate of the
// normalised output and, while "Glätten" is on, its smoothed copy, which the
// analysis and the methods read instead of the raw output.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "state/VelmoraLogFile.h"
#include "state/VelmoraRecordingFile.h"
#include "state/VelmoraState.h"

namespace velmora {

// The hint of a noisy logged step set to its levels.
extern const char* const kSettledInputHint;

// In measured mode, sets a noisy logged step in FNormInput to its two levels
// (SettleNoisyStep) with kSettledInputHint. Estimates the noise of FNormOutput
// into FNoise and NoiseEdit, and rebuilds FSmoothOutput while SmoothCB is on
// (else empties it).
void UpdateMeasurement(TBlockState& state);

// The check box "Glätten": the smoothed copy follows it, the last hint goes,
// the normalised views are painted again.
void SmoothCBClick(TBlockState& state);

// Puts a recorded measurement in place of a run, exactly as a host run hands
// it over: the first sample starts the run, each further one is a step, then
// the run ends (the lists, the time window and the cleared results follow).
// The block's own enable option gates the samples as in a run. A recording
// without samples leaves the state untouched.
void LoadRecording(TBlockState& state, const TRecordingLists& recording);

// A measurement cursor outside the recorded times moves onto its first (cursor
// 1) or last sample (cursor 2), so both read values of the recording.
void KeepCursorsInside(TBlockState& state);

// "Messung laden…": reads a recording file with the log reader of `velmora
// identify` (the columns chosen, a German export as it is, irregular times
// resampled) and puts it in place of a run. A file that cannot be opened or is
// malformed changes nothing; the result is then a one-line German error that
// names the file and the line and says what to do (else "").
std::string LoadMeasurementFile(TBlockState& state, const std::string& path,
                                const TLogOptions& options = {});

// The column names a choice offers for the file (its header, else numbers),
// from its first 64 KiB; none when it cannot be read.
std::vector<std::string> MeasurementColumns(const std::string& path);

// "Messung laden…" with two curve files (.SIM): the first holds the input, the
// second the output, with the same times. Either file unreadable or malformed,
// or times that differ, change nothing; the result is then a one-line German
// error (else "").
std::string LoadMeasurementFiles(TBlockState& state, const std::string& inputPath,
                                 const std::string& outputPath);

// The time unit a column's name gives, as in "t [min]", "Zeit (s)" or
// "time/ms"; "s" for a name without one.
std::string TimeUnitOfColumn(std::string_view name);

// Whether the name ends in ".sim" in any case: such a file is read as a curve
// file, any other as a text recording.
bool IsSimFileName(const std::string& path);

}  // namespace velmora
