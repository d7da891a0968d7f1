#include "state/VelmoraWorkingPoint.h"

#include <locale.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "components/OrbUtils.h"

namespace velmora {

const char* const kNoBaselineHint =
    "Kein Ruhewert vor dem Sprung: der Ausgangsoffset ist der Anfangswert der Antwort, der "
    "Eingangsoffset der angegebene.";

namespace {

// Samples after the step that give its level: enough to outvote noise, few
// enough to end before a short pulse does.
constexpr int32_t kLevelSamples = 9;

long double Mean(const float* x, int32_t from, int32_t to) {
  long double sum = 0;
  for (int32_t i = from; i < to; ++i) sum += x[i];
  return to > from ? sum / (to - from) : 0;
}

// The first sample from `from` on that lies farther than half of `change` from `level`.
int32_t FirstBeyondHalf(const float* x, int32_t from, int32_t n, long double level,
                        long double change) {
  for (int32_t i = from; i < n; ++i)
    if (std::fabs(x[i] - level) > std::fabs(change) / 2) return i;
  return n;
}

// A resampled or slow change passes through samples between the levels; a
// window that ends before the change found ends before them too, at the last
// sample within a quarter of the change of the level it holds.
int32_t BeforeLeaving(const float* x, int32_t from, int32_t next, long double level,
                      long double change) {
  while (next - 1 > from && std::fabs(x[next - 1] - level) > std::fabs(change) / 4) --next;
  return next;
}

long double LargestChange(const float* x, int32_t n, long double level) {
  long double change = 0;
  for (int32_t i = 0; i < n; ++i)
    if (std::fabs(x[i] - level) > std::fabs(change)) change = x[i] - level;
  return change;
}

}  // namespace

// A change of the input within this many noise deviations is no step: a log
// that starts at the step has a noisy input that never leaves its level.
constexpr long double kStepOverNoise = 10;

// A first pass from the first sample, a second from the mean level before the
// first pass's step, so a noisy first sample does not move it.
int32_t StepIndex(const float* input, int32_t n) {
  int32_t step = n;
  long double level = input[0];
  const long double noise = EstimateNoiseSigma(input, n);
  for (int pass = 0; pass < 2; ++pass) {
    const long double change = LargestChange(input, n, level);
    if (!(std::fabs(change) > kStepOverNoise * noise)) return n;
    step = FirstBeyondHalf(input, 0, n, level, change);
    if (step == 0 || step == n) return step;
    level = Mean(input, 0, step);
  }
  return step;
}

namespace {

long double MedianOf(const float* x, int32_t from, int32_t to) {
  std::vector<float> values(x + from, x + to);
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

// An output that moves by more than this many deviations of a difference of
// two means has responded.
constexpr long double kRespondsOverNoise = 6;

// The output's level before the response leaves its noise band: the mean of
// the samples up to the first one farther than three noise deviations from
// the mean of those before it.
long double StartLevel(const float* y, int32_t n) {
  const long double band = 3 * EstimateNoiseSigma(y, n);
  long double sum = y[0];
  int32_t count = 1;
  while (count < n && std::fabs(y[count] - sum / count) <= band) sum += y[count++];
  return sum / count;
}

// Whether the output moves before the input's step by more than its noise
// and by more than a quarter of its largest excursion: then the samples before
// the step are the response to an earlier step the log starts at, not a
// baseline (a baseline's slow drift stays well below the response). Means over
// quarters of the samples before the step outvote the noise.
bool RespondsBefore(const float* y, int32_t n, int32_t step) {
  const int32_t chunk = std::max<int32_t>(1, step / 4);
  const long double first = Mean(y, 0, chunk);
  const long double moved = std::fabs(Mean(y, step - chunk, step) - first);
  long double largest = 0;
  for (int32_t i = 0; i + chunk <= n; i += chunk)
    largest = std::max(largest, std::fabs(Mean(y, i, i + chunk) - first));
  const long double noise = EstimateNoiseSigma(y, n) * std::sqrt(2.0L / chunk);
  return moved > kRespondsOverNoise * noise && moved > largest / 4;
}

// Whether the input before the change found lies farther from the input
// offset given than half of that change: only then can the log start at a
// step from the offset, which the change found then follows.
bool StartsStepped(const float* input, int32_t n, int32_t step, long double givenInOffset) {
  const long double before = Mean(input, 0, step);
  const long double after = MedianOf(input, step, std::min(n, step + kLevelSamples));
  return std::fabs(before - givenInOffset) > std::fabs(after - before) / 2;
}

// Extended precision needs up to 21 digits, more than the family's formatter
// keeps; the C locale keeps the point whatever the window's locale is.
std::string GeneralDigits(long double value, int digits) {
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
  const locale_t previous = uselocale(cLocale);
  char text[64];
  std::snprintf(text, sizeof text, "%.*Lg", digits, value);
  uselocale(previous);
  return text;
}

// A mean of samples to the samples' own precision: the shortest decimal that
// rounds to the same single. It differs from the mean by less than half a
// unit of the samples' last place, and the field shows it in at most nine
// digits.
long double AtSamplePrecision(long double mean) {
  for (int digits = 1; digits < 9; ++digits) {
    const std::optional<long double> value = orb::ParseReal(GeneralDigits(mean, digits));
    if (value && static_cast<float>(*value) == static_cast<float>(mean)) return *value;
  }
  return *orb::ParseReal(GeneralDigits(mean, 9));
}

// A sample time as the shortest decimal that rounds to the same single and
// lies on the given side of it, so that a window from (or to) it still holds
// the sample and the field reads "5.96", not "5.9600000381469726562".
long double TimeAtSamplePrecision(float time, bool atOrBelow) {
  for (int digits = 1; digits <= 9; ++digits) {
    const std::optional<long double> value = orb::ParseReal(GeneralDigits(time, digits));
    if (value && static_cast<float>(*value) == time &&
        (atOrBelow ? *value <= time : *value >= time))
      return *value;
  }
  return time;
}

}  // namespace

TWorkingPoint FindWorkingPoint(const float* time, const float* input, const float* output,
                               int32_t n, long double givenInOffset) {
  TWorkingPoint point;
  const int32_t step = StepIndex(input, n);
  point.Baseline =
      step > 0 && step < n &&
      !(StartsStepped(input, n, step, givenInOffset) && RespondsBefore(output, n, step));
  if (!point.Baseline) {
    // The log starts at its step; the change found, if any, is the next one.
    int32_t end = step > 0 ? step : n;
    if (end < n) {
      const long double level = MedianOf(input, 0, std::min(end, kLevelSamples));
      const long double after = MedianOf(input, end, std::min(n, end + kLevelSamples));
      end = BeforeLeaving(input, 0, end, level, after - level);
    }
    point.TStep = point.T1 = TimeAtSamplePrecision(time[0], true);
    point.InOffset = givenInOffset;
    point.OutOffset = AtSamplePrecision(StartLevel(output, end));
    point.T2 = TimeAtSamplePrecision(time[end - 1], false);
    return point;
  }
  // The window starts at the last sample before the step: the input changed
  // somewhere between that sample and the next, so the model's time and dead
  // time count from there, and the first sample at the stepped input, which
  // may have moved already, is fitted like any other.
  point.TStep = TimeAtSamplePrecision(time[step], true);
  point.T1 = TimeAtSamplePrecision(time[step - 1], true);
  point.InOffset = AtSamplePrecision(Mean(input, 0, step));
  point.OutOffset = AtSamplePrecision(Mean(output, 0, step));
  const long double stepped = MedianOf(input, step, std::min(n, step + kLevelSamples));
  const long double change = stepped - static_cast<long double>(point.InOffset);
  int32_t next = FirstBeyondHalf(input, step, n, stepped, change);
  next = BeforeLeaving(input, step, next, stepped, change);  // a last row on its way back too
  point.T2 = TimeAtSamplePrecision(time[next - 1], false);
  return point;
}

TWorkingPoint FindWorkingPoint(TBlockState& state) {
  const int32_t n =
      std::min({state.FRecTime.Count(), state.FRecInput.Count(), state.FRecOutput.Count()});
  if (n < 1) return {};
  return FindWorkingPoint(state.FRecTime.Data(), state.FRecInput.Data(), state.FRecOutput.Data(), n,
                          state.InOffsetEdit.GetValue());
}

void SetExactValue(orb::TRealEdit& field, long double value) {
  if (!std::isfinite(value)) return;
  // A time of 10 reads "10", not "1e+01": an exponent only where the plain
  // form would need one anyway.
  const long double size = std::fabs(value);
  const bool plain = size == 0 || (size >= 1e-4L && size < 1e17L);
  std::string text;
  for (int digits = 1; digits <= 21; ++digits) {
    text = GeneralDigits(value, digits);
    const std::optional<long double> back = orb::ParseReal(text);
    if (back && *back == value && (!plain || text.find('e') == std::string::npos)) break;
  }
  field.SetText(text);
}

}  // namespace velmora
