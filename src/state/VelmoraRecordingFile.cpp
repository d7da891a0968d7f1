#include "state/VelmoraRecordingFile.h"

#include <locale.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace velmora {

namespace {

constexpr size_t kMaxToken = 400;
constexpr size_t kBlock = size_t{1} << 20;  // bytes per read, and the longest line
constexpr size_t kBatch = 4096;             // rows handed to the sink at once

locale_t CLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
  return locale;
}

bool IsSeparator(char c) {
  return c == ',' || c == ';' || c == '\t' || c == ' ';
}

// The nearest double, where the fast parser takes the whole token; a '+' sign,
// hexadecimal, whitespace or a value beyond the double range go the slow way.
bool FastDouble(std::string_view token, double& value) {
  if (token.size() > kMaxToken) return false;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
  return error == std::errc() && end == token.data() + token.size() && !std::isnan(value);
}

// Singles and the midpoints between neighbours are doubles and extended values
// alike, and rounding is monotone. So a decimal x, its nearest double d and its
// nearest extended value e lie on the same side of every such point, and they
// round to the same single unless d or e hits a midpoint. e can only hit one
// within half an extended unit of x, much closer than the neighbouring
// doubles, so then d hits it too: testing d is enough. Beyond the largest
// single the boundary towards infinity is checked the slow way.
bool OnSingleBoundary(double d, float f) {
  if (std::isinf(f)) return !std::isinf(d);
  if (static_cast<double>(f) == d) return false;
  const float next = std::nextafter(f, d > f ? INFINITY : -INFINITY);
  if (std::isinf(next)) return false;
  return d == (static_cast<double>(f) + static_cast<double>(next)) / 2;  // exact
}

bool SingleColumn(std::string_view token, float& value) {
  double fast;
  if (FastDouble(token, fast)) {
    const float single = static_cast<float>(fast);
    if (!OnSingleBoundary(fast, single)) {
      value = single;
      return true;
    }
  }
  long double exact;
  if (!ParseNumber(token, exact)) return false;
  value = static_cast<float>(exact);
  return true;
}

// 2.5 is a double too, so only a double equal to it needs the extended value.
bool EnableColumn(std::string_view token, bool& enabled) {
  double fast;
  if (FastDouble(token, fast) && fast != 2.5) {
    enabled = fast > 2.5;
    return true;
  }
  long double exact;
  if (!ParseNumber(token, exact)) return false;
  enabled = exact > 2.5L;
  return true;
}

// The time only counts for the step width (the first two rows) and must be finite.
bool TimeColumn(std::string_view token, bool exactNeeded, long double& time) {
  double fast;
  if (!exactNeeded && FastDouble(token, fast)) {
    time = fast;
    return true;
  }
  return ParseNumber(token, time);
}

class TReader {
 public:
  explicit TReader(IRecordingSink& sink) : sink_(sink) { pending_.reserve(kBatch); }

  // Reads the complete lines of [begin, end) and returns where an incomplete
  // last line starts; with last, that line is read as well.
  const char* Feed(const char* begin, const char* end, bool last);
  void Finish();
  size_t Lines() const { return line_; }

 private:
  void Line(std::string_view line);
  void Row(const TRecordingSample& sample, long double time);
  void Flush();
  [[noreturn]] void Fail(const std::string& what) const {
    throw ERecordingError("line " + std::to_string(line_) + ": " + what);
  }

  IRecordingSink& sink_;
  std::vector<TRecordingSample> pending_;
  size_t line_ = 0, rows_ = 0;
  long double firstTime_ = 0;
  bool headerAllowed_ = true, atStart_ = true, afterCR_ = false;
};

const char* TReader::Feed(const char* p, const char* end, bool last) {
  if (atStart_) {
    if (end - p < 3 && !last) return p;
    if (end - p >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0) p += 3;
    atStart_ = false;
  }
  const char* lf = p - 1;
  while (p < end) {
    if (afterCR_) {  // the LF of a CR LF pair
      afterCR_ = false;
      if (*p == '\n' && ++p == end) break;
    }
    if (lf < p) lf = static_cast<const char*>(std::memchr(p, '\n', end - p));
    if (!lf) lf = end;
    const char* cr = static_cast<const char*>(std::memchr(p, '\r', lf - p));
    const char* lineEnd = cr ? cr : lf;
    if (lineEnd == end && !last) return p;
    Line(std::string_view(p, lineEnd - p));
    if (lineEnd == end) return end;
    afterCR_ = *lineEnd == '\r';
    p = lineEnd + 1;
  }
  return p;
}

void TReader::Line(std::string_view line) {
  ++line_;
  size_t i = 0;
  while (i < line.size() && IsSeparator(line[i])) ++i;
  if (i == line.size() || line[i] == '#') return;
  std::string_view columns[4];
  size_t count = 0;
  while (i < line.size()) {
    const size_t start = i;
    while (i < line.size() && !IsSeparator(line[i])) ++i;
    if (count < 4) columns[count] = line.substr(start, i - start);
    ++count;
    while (i < line.size() && IsSeparator(line[i])) ++i;
  }
  TRecordingSample sample;
  long double time = 0;
  const bool numeric = TimeColumn(columns[0], rows_ < 2, time) &&
                       (count < 2 || SingleColumn(columns[1], sample.Input)) &&
                       (count < 3 || SingleColumn(columns[2], sample.Output)) &&
                       (count < 4 || EnableColumn(columns[3], sample.Enabled));
  if (!numeric && headerAllowed_) {
    headerAllowed_ = false;
    return;
  }
  headerAllowed_ = false;
  if (!numeric) Fail("not a number");
  if (count < 3 || count > 4)
    Fail("expected 3 or 4 columns (time, input, output[, enable]), found " + std::to_string(count));
  if (!std::isfinite(time)) Fail("the time is not a finite number");
  Row(sample, time);
}

void TReader::Row(const TRecordingSample& sample, long double time) {
  if (rows_ == 0) firstTime_ = time;
  if (rows_ == 1) sink_.Start(time - firstTime_);
  ++rows_;
  pending_.push_back(sample);
  if (pending_.size() == kBatch) Flush();
}

void TReader::Flush() {
  sink_.Rows(pending_.data(), pending_.size());
  pending_.clear();
}

void TReader::Finish() {
  if (rows_ == 0) throw ERecordingError("no data rows");
  if (rows_ == 1) sink_.Start(0);
  Flush();
}

}  // namespace

bool ParseNumber(std::string_view token, long double& value) {
  if (token.empty() || token.size() > kMaxToken) return false;
  char text[kMaxToken + 1];
  std::memcpy(text, token.data(), token.size());
  text[token.size()] = '\0';
  char* end = nullptr;
  value = strtold_l(text, &end, CLocale());
  return end == text + token.size();
}

void ReadRecording(std::string_view text, IRecordingSink& sink) {
  TReader reader(sink);
  reader.Feed(text.data(), text.data() + text.size(), true);
  reader.Finish();
}

void ReadRecording(int fd, IRecordingSink& sink) {
  TReader reader(sink);
  std::vector<char> buffer(kBlock);
  size_t kept = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data() + kept, buffer.size() - kept);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw ERecordingError(std::string("cannot read: ") + std::strerror(errno));
    const char* end = buffer.data() + kept + n;
    const char* rest = reader.Feed(buffer.data(), end, n == 0);
    if (n == 0) break;
    kept = static_cast<size_t>(end - rest);
    if (kept == buffer.size())
      throw ERecordingError("line " + std::to_string(reader.Lines() + 1) + ": longer than " +
                            std::to_string(kBlock) + " characters");
    std::memmove(buffer.data(), rest, kept);
  }
  reader.Finish();
}

void TRecordingLists::Rows(const TRecordingSample* rows, size_t count) {
  const auto n = static_cast<int32_t>(count);
  float* input = Input.Extend(n);
  float* output = Output.Extend(n);
  float* enable = Enable.Extend(n);
  for (size_t i = 0; i < count; ++i) {
    input[i] = rows[i].Input;
    output[i] = rows[i].Output;
    enable[i] = rows[i].Enabled ? 1.0f : 0.0f;
  }
}

}  // namespace velmora
