// The text recordings that `velmora identify` reads: one row per host step with
// time, input, output and optionally the enable input.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

struct TRecordingRow {
  long double Time = 0;
  long double Input = 0;
  long double Output = 0;
  long double Enable = 0;
};

// A malformed recording; the message names the line.
class ERecordingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Parses a recording. Blank lines and lines starting with '#' are skipped, a
// first remaining line that is not numeric is a header; columns are separated by
// commas, semicolons, tabs or blanks, '.' is the decimal separator.
std::vector<TRecordingRow> ParseRecording(std::string_view text);

// Parses one number in the C locale; the whole token must be consumed.
bool ParseNumber(std::string_view token, long double& value);

// The recording `make run` uses where there is no display: a third-order lag
// with dead time answering a unit step, sampled every 0.05 s.
std::string DemoRecording();

}  // namespace velmora
