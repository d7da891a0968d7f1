#include "state/VelmoraMeasured.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <utility>

#include <strings.h>
#include <unistd.h>

#include "components/OrbUtils.h"
#include "measurement/VelmoraNoisyStep.h"
#include "state/VelmoraRun.h"

namespace velmora {

const char* const kSettledInputHint = "verrauschter Eingang als Sprung gemittelt";

namespace {

void SettleNormInput(TBlockState& state) {
  std::erase(state.FHints, kSettledInputHint);
  const int32_t n = state.FNormInput.Count();
  std::vector<float> input(state.FNormInput.Data(), state.FNormInput.Data() + n);
  if (!SettleNoisyStep(input.data(), n)) return;
  state.FNormInput.Clear();
  std::copy(input.begin(), input.end(), state.FNormInput.Extend(n));
  state.FHints.emplace_back(kSettledInputHint);
}

}  // namespace

void UpdateMeasurement(TBlockState& state) {
  if (state.MeasuredMode) SettleNormInput(state);
  const float* y = state.FNormOutput.Data();
  const int32_t n = state.FNormOutput.Count();
  state.FNoise = EstimateNoise(y, n, FinalLevel(y, n));
  state.NoiseEdit.SetValue(100 * state.FNoise.Relative);
  state.FSmoothOutput.Clear();
  state.FSmoothing = {};
  if (state.SmoothCB)
    state.FSmoothing = SmoothResponse(state.FNormOutput, state.FSmoothOutput, state.SmoothWidth,
                                      state.FNoise.Sigma);
  // A reverse-acting plant (a cooler) is analysed as its mirror image; the
  // smoother treats either direction alike, so the smoothed copy is mirrored.
  state.FMirrored = state.MeasuredMode && n > 0 && FinalLevel(y, n) < 0;
  if (!state.FMirrored) return;
  const orb::TSingleList& source = state.SmoothCB ? state.FSmoothOutput : state.FNormOutput;
  orb::TSingleList mirrored;
  float* out = mirrored.Extend(source.Count());
  for (int32_t i = 0; i < source.Count(); ++i) out[i] = -source[i];
  state.FSmoothOutput = std::move(mirrored);
}

void SmoothCBClick(TBlockState& state) {
  UpdateMeasurement(state);
  state.HintText.clear();  // it advised on the data as they were read before
  state.Changed();
  state.Repaint(kPaintBox2 | kPaintBox3 | kPaintBox4);
}

void LoadRecording(TBlockState& state, const TRecordingLists& recording) {
  const int32_t n = recording.Input.Count();
  for (int32_t i = 0; i < n; ++i) {
    // Any enable value above 2.5 lets the sample through, so 5 stands for them all.
    const TStepInputs inputs{recording.Input.GetValue(i), recording.Output.GetValue(i),
                             recording.Enable[i] != 0 ? 5.0L : 0.0L};
    if (i == 0)
      InitSimulation(state, recording.StepWidth, inputs);
    else
      Simulate(state, recording.StepWidth, inputs);
  }
  if (n > 0) EndSimulation(state);
  KeepCursorsInside(state);
}

void KeepCursorsInside(TBlockState& state) {
  const int32_t n = state.FRecTime.Count();
  if (n == 0) return;
  const float first = state.FRecTime.GetValue(0), last = state.FRecTime.GetValue(n - 1);
  for (float* time : {&state.FCursor1Time, &state.FCursor2Time})
    if (!(*time >= first && *time <= last)) *time = time == &state.FCursor1Time ? first : last;
}

namespace {

// Opens the file and hands its descriptor to read; the one-line error of a
// file that cannot be opened or read, else "".
template <class Read>
std::string ReadFile(const std::string& path, Read read) {
  const TRecordingFile file(path);
  if (file.Descriptor() < 0)
    return path + " kann nicht gelesen werden: " + std::strerror(errno) +
           ". Prüfen Sie Name und Zugriffsrechte.";
  try {
    read(file.Descriptor());
  } catch (const ERecordingError& error) {
    return path + ": " + error.German();
  }
  return "";
}

constexpr size_t kPeekBytes = 64 * 1024;

std::string ResampledHint(const TResampling& resampled) {
  return "Ungleichmäßiges Zeitraster (Abweichung bis " +
         orb::Trim(orb::FormatFloat('g', 0, 3, 100 * resampled.MaxStepDeviation)) +
         " %): linear auf dt = " + orb::Trim(orb::FormatFloat('g', 0, 6, resampled.Dt)) +
         " umgerechnet.";
}

}  // namespace

std::string LoadMeasurementFile(TBlockState& state, const std::string& path,
                                const TLogOptions& options) {
  TRecordingLists recording;
  std::optional<TResampling> resampled;
  std::string timeUnit = "s";
  std::string error = ReadFile(path, [&](int fd) {
    const TLog log = ReadLog(fd, options);
    resampled = log.Resampled;
    if (!log.Header.empty() && !log.Names.empty()) timeUnit = TimeUnitOfColumn(log.Names[0]);
    SendLog(log, recording);
  });
  if (!error.empty()) return error;
  LoadRecording(state, recording);
  state.RecordingSource = std::filesystem::path(path).filename().string();
  state.TimeUnit = timeUnit;
  if (resampled) state.HintText = ResampledHint(*resampled);
  state.Changed();
  return "";
}

std::vector<std::string> MeasurementColumns(const std::string& path) {
  const TRecordingFile file(path);
  if (file.Descriptor() < 0) return {};
  std::string head(kPeekBytes, '\0');
  const ssize_t n = ::read(file.Descriptor(), head.data(), head.size());
  head.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return PeekLogColumns(head).Names;
}

std::string LoadMeasurementFiles(TBlockState& state, const std::string& inputPath,
                                 const std::string& outputPath) {
  TSimCurve input, output;
  std::string error = ReadFile(inputPath, [&](int fd) { ReadSimCurve(fd, input); });
  if (error.empty()) error = ReadFile(outputPath, [&](int fd) { ReadSimCurve(fd, output); });
  if (!error.empty()) return error;
  TRecordingLists recording;
  try {
    CombineSimCurves(input, output, recording);
  } catch (const ERecordingError& e) {
    return inputPath + ", " + outputPath + ": " + e.German();
  }
  LoadRecording(state, recording);
  state.RecordingSource = std::filesystem::path(inputPath).filename().string() + ", " +
                          std::filesystem::path(outputPath).filename().string();
  return "";
}

std::string TimeUnitOfColumn(std::string_view name) {
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  std::string_view unit;
  if (!name.empty() && (name.back() == ']' || name.back() == ')')) {
    const size_t open = name.find_last_of(name.back() == ']' ? '[' : '(');
    if (open != std::string_view::npos) unit = name.substr(open + 1, name.size() - open - 2);
  } else if (const size_t slash = name.rfind('/'); slash != std::string_view::npos) {
    unit = name.substr(slash + 1);
  }
  while (!unit.empty() && unit.front() == ' ') unit.remove_prefix(1);
  while (!unit.empty() && unit.back() == ' ') unit.remove_suffix(1);
  // A word, not a formula: a few letters.
  const bool letters =
      !unit.empty() && unit.size() <= 4 && std::all_of(unit.begin(), unit.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
      });
  return letters ? std::string(unit) : "s";
}

bool IsSimFileName(const std::string& path) {
  const std::string name = std::filesystem::path(path).filename().string();
  return name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".sim") == 0;
}

}  // namespace velmora
