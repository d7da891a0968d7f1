#include "Scenario.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>

#include "state/VelmoraRecordingFile.h"

namespace velmora::host {

namespace {
// Sample counts far beyond any useful run are refused rather than attempted.
constexpr long double kMaxSteps = 1e9L;

bool IsSeparator(char c) {
  return c == ',' || c == ';' || c == '\t' || c == ' ' || c == '\r';
}

std::vector<std::string_view> Columns(std::string_view line) {
  std::vector<std::string_view> columns;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsSeparator(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !IsSeparator(line[i])) ++i;
    if (i > start) columns.push_back(line.substr(start, i - start));
  }
  return columns;
}

void AppendNumber(std::string& out, long double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}
}  // namespace

TStep ParseStep(std::string_view text) {
  const std::size_t at = text.find('@');
  TStep step;
  if (at == std::string_view::npos || !ParseNumber(text.substr(0, at), step.Height) ||
      !ParseNumber(text.substr(at + 1), step.Time))
    throw EPlantError("Sprung: \"" + std::string(text) + "\" hat nicht die Form HÖHE@ZEIT");
  return step;
}

const TScenario& CheckScenario(const TScenario& s) {
  if (!(s.StepWidth > 0) || !std::isfinite(s.StepWidth))
    throw EPlantError("Die Schrittweite muss positiv sein.");
  if (!(s.Duration >= 0) || s.Duration / s.StepWidth > kMaxSteps)
    throw EPlantError("Die Dauer muss zwischen 0 und 1e9 Schrittweiten liegen.");
  if (!(s.NoiseSigma >= 0) || !std::isfinite(s.NoiseSigma))
    throw EPlantError("Das Rauschen muss endlich und nicht negativ sein.");
  bool finite = std::isfinite(s.InOffset) && std::isfinite(s.OutOffset);
  for (const TStep& step : s.Steps) finite = finite && std::isfinite(step.Height + step.Time);
  if (!finite) throw EPlantError("Arbeitspunkt und Sprünge müssen endliche Zahlen sein.");
  if (s.EnablePattern.find_first_not_of("01") != std::string::npos)
    throw EPlantError("Das Enable-Muster besteht nur aus 0 und 1.");
  return s;
}

TScenarioSource::TScenarioSource(const TScenario& scenario)
    : FScenario(CheckScenario(scenario)),
      FPlant(scenario.Plant),
      FCount(static_cast<std::uint64_t>(std::llround(scenario.Duration / scenario.StepWidth)) + 1),
      FRandom(scenario.Seed) {
  for (const TStep& step : scenario.Steps)
    FSteps.push_back({step.Height, Snap(step.Time), Snap(step.Time + scenario.Plant.DeadTime)});
  std::stable_sort(FSteps.begin(), FSteps.end(),
                   [](const TGridStep& a, const TGridStep& b) { return a.Delayed < b.Delayed; });
}

// "1@1" with a step width of 0.01 means the step at sample 100, though 100 · 0.01
// is not exactly 1 in binary.
long double TScenarioSource::Snap(long double time) const {
  const long double k = std::round(time / FScenario.StepWidth);
  if (std::fabs(time / FScenario.StepWidth - k) < 1e-9L) return k * FScenario.StepWidth;
  return time;
}

long double TScenarioSource::InputDeviation(long double t) const {
  long double u = 0;
  for (const TGridStep& step : FSteps)
    if (t >= step.Time) u += step.Height;
  return u;
}

long double TScenarioSource::DelayedDeviation(long double t) const {
  long double u = 0;
  for (const TGridStep& step : FSteps)
    if (t >= step.Delayed) u += step.Height;
  return u;
}

// Box-Muller on the 64-bit Mersenne Twister, so a seed gives the same noise
// with every standard library.
long double TScenarioSource::Noise() {
  if (FScenario.NoiseSigma == 0) return 0;
  const long double u1 = (static_cast<long double>(FRandom() >> 11) + 1) * 0x1p-53L;
  const long double u2 = static_cast<long double>(FRandom() >> 11) * 0x1p-53L;
  return FScenario.NoiseSigma * std::sqrt(-2 * std::log(u1)) *
         std::cos(2 * std::numbers::pi_v<long double> * u2);
}

long double TScenarioSource::Enable(std::uint64_t k) const {
  if (FScenario.EnableFrom)
    return k * FScenario.StepWidth >= *FScenario.EnableFrom ? kEnableHigh : 0;
  const std::string& p = FScenario.EnablePattern;
  if (!p.empty()) return p[k % p.size()] == '1' ? kEnableHigh : 0;
  return 0;
}

bool TScenarioSource::Next(TSample& sample) {
  if (FIndex >= FCount) return false;
  const long double dt = FScenario.StepWidth;
  const long double t = FIndex * dt;
  if (FIndex > 0) {
    // Advance from the previous grid point, splitting where a delayed step falls inside.
    long double from = (FIndex - 1) * dt;
    for (const TGridStep& step : FSteps) {
      if (step.Delayed > from && step.Delayed < t) {
        FPlant.Advance(step.Delayed - from, DelayedDeviation(from));
        from = step.Delayed;
      }
    }
    FPlant.Advance(t - from, DelayedDeviation(from));
  }
  sample.Time = t;
  sample.Input = FScenario.InOffset + InputDeviation(t);
  sample.Output = FScenario.OutOffset + FPlant.Output(DelayedDeviation(t)) + Noise();
  sample.Enable = Enable(FIndex);
  ++FIndex;
  return true;
}

TReplaySource::TReplaySource(std::vector<TSample> rows, std::optional<long double> stepWidth)
    : FRows(std::move(rows)) {
  if (stepWidth)
    FStepWidth = *stepWidth;
  else if (FRows.size() >= 2)
    FStepWidth = FRows[1].Time - FRows[0].Time;
}

bool TReplaySource::Next(TSample& sample) {
  if (FIndex >= FRows.size()) return false;
  sample = FRows[FIndex++];
  return true;
}

std::vector<TSample> ReadMeasurementFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw EPlantError(path + ": die Datei kann nicht geöffnet werden");
  std::vector<TSample> rows;
  std::string line;
  bool headerAllowed = true;
  for (std::size_t number = 1; std::getline(in, line); ++number) {
    const auto columns = Columns(line);
    if (columns.empty() || columns.front().front() == '#') continue;
    TSample row;
    long double* targets[] = {&row.Time, &row.Input, &row.Output, &row.Enable};
    // The block's rule for values: NaN and infinities are numbers that are refused.
    bool numeric = true, finite = true;
    for (std::size_t c = 0; c < columns.size() && c < 4; ++c) {
      const TValueCheck check = CheckValue(columns[c], *targets[c]);
      numeric = numeric && check != TValueCheck::NotANumber;
      finite = finite && check == TValueCheck::Ok;
    }
    const bool header = !numeric && headerAllowed;
    headerAllowed = false;
    if (header) continue;
    const std::string where = path + ":" + std::to_string(number) + ": ";
    if (!numeric) throw EPlantError(where + "keine Zahl");
    if (!finite) throw EPlantError(where + kNotFiniteGerman);
    if (columns.size() < 3 || columns.size() > 4)
      throw EPlantError(where + "erwartet werden die Spalten Zeit, Eingang, Ausgang[, Enable]");
    rows.push_back(row);
  }
  if (rows.empty()) throw EPlantError(path + ": keine Datenzeilen");
  return rows;
}

std::string FormatSample(const TSample& s) {
  std::string line;
  for (long double v : {s.Time, s.Input, s.Output, s.Enable}) {
    if (!line.empty()) line += ' ';
    AppendNumber(line, v);
  }
  return line;
}

}  // namespace velmora::host
