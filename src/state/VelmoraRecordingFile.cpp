#include "state/VelmoraRecordingFile.h"

#include <fcntl.h>
#include <locale.h>
#include <unistd.h>

#include <algorithm>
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

// Clears finite for NaN and infinities, which only the words "nan" and "inf"
// give: the fast parser takes no value beyond the double range.
bool SingleColumn(std::string_view token, float& value, bool& finite) {
  double fast;
  if (FastDouble(token, fast)) {
    const float single = static_cast<float>(fast);
    if (!OnSingleBoundary(fast, single)) {
      value = single;
      finite = finite && !std::isinf(fast);
      return true;
    }
  }
  long double exact;
  if (!ParseNumber(token, exact)) return false;
  value = static_cast<float>(exact);
  finite = finite && std::isfinite(exact);
  return true;
}

// 2.5 is a double too, so only a double equal to it needs the extended value.
bool EnableColumn(std::string_view token, bool& enabled, bool& finite) {
  double fast;
  if (FastDouble(token, fast) && fast != 2.5) {
    enabled = fast > 2.5;
    finite = finite && !std::isinf(fast);
    return true;
  }
  long double exact;
  if (!ParseNumber(token, exact)) return false;
  enabled = exact > 2.5L;
  finite = finite && std::isfinite(exact);
  return true;
}

const char* const kNotANumberGerman =
    "keine Zahl. Erwartet werden Zahlen mit \".\" als Dezimaltrennzeichen; prüfen Sie die Zeile.";
const char* const kTimeNotFiniteGerman =
    "die Zeit ist keine endliche Zahl. Korrigieren oder entfernen Sie die Zeile.";

std::string ColumnCountGerman(size_t count) {
  return std::to_string(count) +
         " Spalten, erwartet werden 3 oder 4 (Zeit, Eingang, Ausgang[, Freigabe]). Wählen Sie "
         "die Spalten aus oder entfernen Sie die übrigen.";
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

// Splits text into lines (LF, CR or CR LF) after an optional UTF-8 byte-order
// mark and hands each to Derived::Line, counting them.
template <class Derived>
class TLineSplitter {
 public:
  // Reads the complete lines of [begin, end) and returns where an incomplete
  // last line starts; with last, that line is read as well.
  const char* Feed(const char* begin, const char* end, bool last);
  size_t Lines() const { return line_; }

 protected:
  [[noreturn]] void Fail(const std::string& english, const std::string& german) const {
    FailLine(line_, english, german);
  }

  size_t line_ = 0;

 private:
  bool atStart_ = true, afterCR_ = false;
};

template <class Derived>
const char* TLineSplitter<Derived>::Feed(const char* p, const char* end, bool last) {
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
    ++line_;
    static_cast<Derived*>(this)->Line(std::string_view(p, lineEnd - p));
    if (lineEnd == end) return end;
    afterCR_ = *lineEnd == '\r';
    p = lineEnd + 1;
  }
  return p;
}

// Feeds the whole file to the reader in large blocks, then finishes it.
template <class Reader>
void ReadBlocks(int fd, Reader& reader) {
  std::vector<char> buffer(kBlock);
  size_t kept = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data() + kept, buffer.size() - kept);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      throw ERecordingError(
          std::string("cannot read: ") + std::strerror(errno),
          std::string("Die Datei kann nicht gelesen werden: ") + std::strerror(errno));
    const char* end = buffer.data() + kept + n;
    const char* rest = reader.Feed(buffer.data(), end, n == 0);
    if (n == 0) break;
    kept = static_cast<size_t>(end - rest);
    if (kept == buffer.size())
      FailLine(reader.Lines() + 1, "longer than " + std::to_string(kBlock) + " characters",
               "länger als " + std::to_string(kBlock) +
                   " Zeichen. Ist das wirklich eine Messdatei mit einer Zeile je Messpunkt?");
    std::memmove(buffer.data(), rest, kept);
  }
  reader.Finish();
}

class TReader : public TLineSplitter<TReader> {
 public:
  explicit TReader(IRecordingSink& sink) : sink_(sink) { pending_.reserve(kBatch); }

  void Line(std::string_view line);
  void Finish();

 private:
  void Row(const TRecordingSample& sample, long double time);
  void Flush();

  IRecordingSink& sink_;
  std::vector<TRecordingSample> pending_;
  size_t rows_ = 0;
  long double firstTime_ = 0;
  float lastTime_ = 0;  // as singles, so two spellings of one time compare equal
  bool headerAllowed_ = true;
};

void TReader::Line(std::string_view line) {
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
  bool finite = true;
  const bool numeric = TimeColumn(columns[0], rows_ < 2, time) &&
                       (count < 2 || SingleColumn(columns[1], sample.Input, finite)) &&
                       (count < 3 || SingleColumn(columns[2], sample.Output, finite)) &&
                       (count < 4 || EnableColumn(columns[3], sample.Enabled, finite));
  if (!numeric && headerAllowed_) {
    headerAllowed_ = false;
    return;
  }
  headerAllowed_ = false;
  if (!numeric) Fail("not a number", kNotANumberGerman);
  if (count < 3 || count > 4)
    Fail("expected 3 or 4 columns (time, input, output[, enable]), found " + std::to_string(count),
         ColumnCountGerman(count));
  if (!std::isfinite(time)) Fail("the time is not a finite number", kTimeNotFiniteGerman);
  if (!finite) FailNotFinite(line_);
  if (rows_ > 0 && static_cast<float>(time) < lastTime_)
    Fail("the time runs backwards",
         "die Zeit läuft rückwärts. Sortieren Sie die Zeilen nach der Zeit oder teilen Sie die "
         "Datei in ihre Läufe.");
  lastTime_ = static_cast<float>(time);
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
  if (rows_ == 0) FailNoRows();
  if (rows_ == 1) sink_.Start(0);
  Flush();
}

constexpr int kSimHeaderLines = 8;
const char* const kSimHeaderEnglish = "expected 8 lines of project information starting with '!'";
const char* const kSimHeaderGerman =
    "erwartet werden 8 Zeilen Projektinformation, die mit \"!\" beginnen. Ist das eine "
    "Kurvendatei (.SIM)?";

class TSimReader : public TLineSplitter<TSimReader> {
 public:
  explicit TSimReader(TSimCurve& curve) : curve_(curve) {}

  void Line(std::string_view line);
  void Finish() const {
    if (line_ < kSimHeaderLines) FailLine(line_ + 1, kSimHeaderEnglish, kSimHeaderGerman);
    if (curve_.Time.empty()) FailNoRows();
  }

 private:
  void Header(std::string_view line);
  TSimCurve& curve_;
};

void TSimReader::Line(std::string_view line) {
  if (line_ <= kSimHeaderLines) return Header(line);
  size_t i = 0;
  std::string_view columns[2];
  size_t count = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i == line.size()) break;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (count < 2) columns[count] = line.substr(start, i - start);
    ++count;
  }
  if (count == 0) return;
  if (count != 2)
    Fail("expected 2 columns (time, value), found " + std::to_string(count),
         std::to_string(count) + " Spalten, erwartet werden 2 (Zeit, Wert).");
  long double time = 0;
  float value = 0;
  bool finite = true;
  if (!ParseNumber(columns[0], time) || !SingleColumn(columns[1], value, finite))
    Fail("not a number", kNotANumberGerman);
  if (!std::isfinite(time)) Fail("the time is not a finite number", kTimeNotFiniteGerman);
  curve_.Time.push_back(time);
  curve_.Values.push_back(value);
}

void TSimReader::Header(std::string_view line) {
  if (line.empty() || line[0] != '!') Fail(kSimHeaderEnglish, kSimHeaderGerman);
  line.remove_prefix(line.size() > 1 && line[1] == ' ' ? 2 : 1);
  const std::string text(line);
  const size_t number = line_;
  if (number <= 5)
    curve_.Info.Comments[number - 1] = text;
  else if (number == 6)
    curve_.Info.ProjectName = text;
  else if (number == 7)
    curve_.Info.Author = text;
  else
    curve_.Info.Department = text;
}

// The step width of a run whose times, stored as singles, are those of the
// curve: times i * h rounded to single, so each sample bounds h to an interval
// and their intersection narrows it to far below a single's step. Its middle
// gives back the very times the block recorded; times that no step width
// reproduces (not starting at 0, not equidistant) take time[1] - time[0], as a
// text recording does.
long double CurveStepWidth(const std::vector<long double>& time) {
  const size_t n = time.size();
  if (n < 2) return 0;
  const long double fallback = time[1] - time[0];
  if (static_cast<float>(time[0]) != 0 || !(fallback > 0)) return fallback;
  long double low = 0, high = INFINITY;
  for (size_t i = 1; i < n; ++i) {
    const float t = static_cast<float>(time[i]);
    const long double below = (static_cast<long double>(std::nextafter(t, -INFINITY)) + t) / 2;
    const long double above = (static_cast<long double>(std::nextafter(t, INFINITY)) + t) / 2;
    low = std::max(low, below / static_cast<long double>(i));
    high = std::min(high, above / static_cast<long double>(i));
  }
  if (!(low < high) || std::isinf(high)) return fallback;
  const long double width = low + (high - low) / 2;
  for (size_t i = 1; i < n; ++i)
    if (static_cast<float>(static_cast<long double>(i) * width) != static_cast<float>(time[i]))
      return fallback;
  return width;
}

}  // namespace

void FailLine(size_t line, const std::string& english, const std::string& german) {
  throw ERecordingError("line " + std::to_string(line) + ": " + english,
                        "Zeile " + std::to_string(line) + ": " + german);
}

const char* const kNotFiniteGerman =
    "keine endliche Zahl (NaN oder unendlich). Korrigieren oder entfernen Sie die Zeile; fehlt "
    "dort ein Messwert, ist das eine Lücke in der Aufzeichnung.";

void FailNotFinite(size_t line) {
  FailLine(line, "not a finite number", kNotFiniteGerman);
}

void FailNoRows() {
  throw ERecordingError("no data rows",
                        "Die Datei enthält keine Datenzeilen. Erwartet wird je Zeile Zeit, "
                        "Eingang, Ausgang[, Freigabe].");
}

TValueCheck CheckValue(std::string_view token, long double& value) {
  if (!ParseNumber(token, value)) return TValueCheck::NotANumber;
  return std::isfinite(value) ? TValueCheck::Ok : TValueCheck::NotFinite;
}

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
  ReadBlocks(fd, reader);
}

void ReadSimCurve(std::string_view text, TSimCurve& curve) {
  TSimReader reader(curve);
  reader.Feed(text.data(), text.data() + text.size(), true);
  reader.Finish();
}

void ReadSimCurve(int fd, TSimCurve& curve) {
  TSimReader reader(curve);
  ReadBlocks(fd, reader);
}

void CombineSimCurves(const TSimCurve& input, const TSimCurve& output, TRecordingLists& lists) {
  const size_t n = input.Time.size();
  const std::string lengths = std::to_string(n) + " und " + std::to_string(output.Time.size());
  if (output.Time.size() != n)
    throw ERecordingError("the curves differ in length: " + std::to_string(n) + " and " +
                              std::to_string(output.Time.size()) + " samples",
                          "Die Kurven sind verschieden lang (" + lengths +
                              " Werte). Wählen Sie zwei Kurven desselben Laufs.");
  for (size_t i = 0; i < n; ++i)
    if (input.Time[i] != output.Time[i])
      throw ERecordingError("the times differ at sample " + std::to_string(i + 1) + " (line " +
                                std::to_string(i + 1 + kSimHeaderLines) + ")",
                            "Die Zeiten der Kurven unterscheiden sich bei Wert " +
                                std::to_string(i + 1) + " (Zeile " +
                                std::to_string(i + 1 + kSimHeaderLines) +
                                "). Wählen Sie zwei Kurven desselben Laufs.");
  lists.StepWidth = CurveStepWidth(input.Time);
  const auto count = static_cast<int32_t>(n);
  std::copy_n(input.Values.data(), count, lists.Input.Extend(count));
  std::copy_n(output.Values.data(), count, lists.Output.Extend(count));
  std::fill_n(lists.Enable.Extend(count), count, 1.0f);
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

TRecordingFile::TRecordingFile(const std::string& path)
    : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}

TRecordingFile::~TRecordingFile() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace velmora
