// What the host feeds the block's three inputs step by step: either its own
// plant answering steps from a working point, or a replayed measurement file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "Plant.h"

namespace velmora::host {

// The values of one host step.
struct TSample {
  long double Time = 0, Input = 0, Output = 0, Enable = 0;
};

class TSampleSource {
 public:
  virtual ~TSampleSource() = default;
  // The next step's values; false after the last step.
  virtual bool Next(TSample& sample) = 0;
  // The step width handed to the block with every step.
  virtual long double StepWidth() const = 0;
};

// A step of the plant input by Height at Time.
struct TStep {
  long double Height = 1, Time = 0;
};
// Parses "HEIGHT@TIME", e.g. "1@1"; throws EPlantError.
TStep ParseStep(std::string_view text);

// The value the host puts on the enable input when it is high; low is 0.
constexpr long double kEnableHigh = 5;

struct TScenario {
  TPlantParameters Plant;
  std::vector<TStep> Steps;
  long double InOffset = 0, OutOffset = 0;  // the working point
  long double NoiseSigma = 0;               // standard deviation of the output noise
  std::uint64_t Seed = 1;
  std::optional<long double> EnableFrom;  // high from this time on
  std::string EnablePattern;              // else '1' high / '0' low per step, repeated
  long double StepWidth = 0.01L, Duration = 10;
};

// Checks step width, duration, pattern and noise; throws EPlantError.
const TScenario& CheckScenario(const TScenario& scenario);

// The scenario on the grid t_k = k·StepWidth, k = 0 .. round(Duration / StepWidth).
// The plant answers the input deviation from the working point exactly, with
// the steps falling between grid points where they do.
class TScenarioSource : public TSampleSource {
 public:
  explicit TScenarioSource(const TScenario& scenario);
  bool Next(TSample& sample) override;
  long double StepWidth() const override { return FScenario.StepWidth; }
  std::uint64_t StepCount() const { return FCount; }

 private:
  // A step as this grid sees it: times within rounding of a grid point lie on it.
  struct TGridStep {
    long double Height, Time, Delayed;
  };
  long double Snap(long double time) const;
  long double InputDeviation(long double t) const;
  long double DelayedDeviation(long double t) const;
  long double Noise();
  long double Enable(std::uint64_t k) const;

  TScenario FScenario;
  TPlant FPlant;
  std::vector<TGridStep> FSteps;  // by delayed time
  std::uint64_t FCount, FIndex = 0;
  std::mt19937_64 FRandom;
};

// Rows of a measurement file, one per step. The step width is the one given,
// else the distance of the first two times, else 0.
class TReplaySource : public TSampleSource {
 public:
  TReplaySource(std::vector<TSample> rows, std::optional<long double> stepWidth);
  bool Next(TSample& sample) override;
  long double StepWidth() const override { return FStepWidth; }

 private:
  std::vector<TSample> FRows;
  long double FStepWidth = 0;
  std::size_t FIndex = 0;
};

// Reads a measurement file: blank lines and '#' lines skipped, a first
// non-numeric line is a header, columns split by commas, semicolons, tabs or
// blanks. Throws EPlantError naming the file and line.
std::vector<TSample> ReadMeasurementFile(const std::string& path);

// Writes samples in that same format, each number exactly.
std::string FormatSample(const TSample& sample);

}  // namespace velmora::host
