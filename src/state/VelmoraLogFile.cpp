#include "state/VelmoraLogFile.h"

#include <unistd.h>

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "state/VelmoraWorkingPoint.h"

namespace velmora {

namespace {

constexpr size_t kDetectLines = 20;  // data lines that decide the format
// The relative deviation of a step beyond which a log is resampled; a hair
// above 1 %, so that steps of 0.99 and 1 written in decimal do not count.
constexpr long double kIrregularStep = 0.01L * (1 + 1e-9L);
constexpr long double kMaxGridGrowth = 16;        // grid points per row of the log, at most
constexpr size_t kMaxLogBytes = size_t{1} << 32;  // 4 GiB: far beyond any logger's file

// One line of the text with its 1-based number in the file.
struct TLine {
  std::string_view Text;
  size_t Number;
};

// The lines that hold something: not blank, not a '#' comment.
std::vector<TLine> ContentLines(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<TLine> lines;
  size_t number = 0;
  while (!text.empty()) {
    const size_t end = text.find_first_of("\r\n");
    const std::string_view line = text.substr(0, end);
    ++number;
    const size_t first = line.find_first_not_of(" \t");
    if (first != std::string_view::npos && line[first] != '#') lines.push_back({line, number});
    if (end == std::string_view::npos) break;
    const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
    text.remove_prefix(end + (crlf ? 2 : 1));
  }
  return lines;
}

std::string_view TrimBlanks(std::string_view field) {
  const size_t first = field.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return field.substr(first, field.find_last_not_of(" \t") - first + 1);
}

// The field separator of the file, from its first line: ';', a tab or ',' in
// that order. A first line with none of them is split as a plain recording
// is, at runs of blanks, tabs, commas and semicolons (kAnySeparator); with a
// decimal comma only at runs of blanks and tabs (kBlanks).
constexpr char kAnySeparator = ' ', kBlanks = 0;

char Delimiter(std::string_view line) {
  for (const char c : {';', '\t', ','})
    if (line.find(c) != std::string_view::npos) return c;
  return kAnySeparator;
}

void SplitFields(std::string_view line, char delimiter, std::vector<std::string_view>& fields) {
  fields.clear();
  if (delimiter == kAnySeparator || delimiter == kBlanks) {
    const char* separators = delimiter == kBlanks ? " \t" : " \t,;";
    for (size_t i = line.find_first_not_of(separators); i != std::string_view::npos;) {
      const size_t end = line.find_first_of(separators, i);
      fields.push_back(line.substr(i, end - i));
      i = end == std::string_view::npos ? end : line.find_first_not_of(separators, end);
    }
    return;
  }
  for (;;) {
    const size_t end = line.find(delimiter);
    fields.push_back(TrimBlanks(line.substr(0, end)));
    if (end == std::string_view::npos) return;
    line.remove_prefix(end + 1);
  }
}

bool HasDecimalComma(std::string_view field) {
  for (size_t i = 1; i + 1 < field.size(); ++i)
    if (field[i] == ',' && std::isdigit(static_cast<unsigned char>(field[i - 1])) &&
        std::isdigit(static_cast<unsigned char>(field[i + 1])))
      return true;
  return false;
}

bool DetectDecimalComma(const std::vector<TLine>& lines, char delimiter) {
  if (delimiter != ';') return false;
  std::vector<std::string_view> fields;
  for (size_t i = 0; i < lines.size() && i < kDetectLines; ++i) {
    SplitFields(lines[i].Text, delimiter, fields);
    if (std::any_of(fields.begin(), fields.end(), HasDecimalComma)) return true;
  }
  return false;
}

// A field as a number: the decimal comma of a German export becomes a point;
// any other mark between the digits is a thousands separator, refused.
// The common plain decimal, "-12.345" (no exponent), exactly as strtold reads
// it: up to 19 significant digits are an exact integer in extended precision,
// and so is a power of ten up to 10^27, so one multiplication or division
// rounds once, as the parse does. Anything else is left to the parser.
bool FastDecimal(std::string_view text, char point, long double& value) {
  static constexpr int kMaxPower = 27;
  size_t i = 0;
  const bool negative = i < text.size() && text[i] == '-';
  i += negative || (i < text.size() && text[i] == '+');
  uint64_t mantissa = 0;
  int digits = 0, scale = 0;
  bool any = false, afterPoint = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == point && !afterPoint) {
      afterPoint = true;
      continue;
    }
    if (c < '0' || c > '9') break;
    any = true;
    if (mantissa == 0 && c == '0') {
      scale -= afterPoint;
      continue;
    }
    if (++digits > 19) return false;
    mantissa = mantissa * 10 + static_cast<uint64_t>(c - '0');
    scale -= afterPoint;
  }
  if (!any) return false;
  if (i != text.size() || scale < -kMaxPower) return false;
  long double power = 1;
  for (int k = 0; k < -scale; ++k) power *= 10;
  value = static_cast<long double>(mantissa) / power;
  if (negative) value = -value;
  return true;
}

class TNumberReader {
 public:
  explicit TNumberReader(bool decimalComma) : decimalComma_(decimalComma) {}

  TValueCheck Read(std::string_view field, long double& value) {
    if (FastDecimal(field, decimalComma_ ? ',' : '.', value)) return TValueCheck::Ok;
    if (!decimalComma_) return CheckValue(field, value);
    text_.assign(field);
    std::replace(text_.begin(), text_.end(), ',', '.');
    return CheckValue(text_, value);
  }
  // A '.' in a German export, or a ',' beside a '.' in any file.
  bool HasThousandsSeparator(std::string_view field) const {
    const bool point = field.find('.') != std::string_view::npos;
    return decimalComma_ ? point : point && HasDecimalComma(field);
  }

 private:
  bool decimalComma_;
  std::string text_;
};

bool IsNumericLine(const std::vector<std::string_view>& fields, TNumberReader& numbers) {
  long double value;
  return !fields.empty() && std::all_of(fields.begin(), fields.end(), [&](std::string_view f) {
    return numbers.Read(f, value) != TValueCheck::NotANumber;
  });
}

std::string Unquoted(std::string_view name) {
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
    name = name.substr(1, name.size() - 2);
  return std::string(name);
}

std::string NameList(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
  return list;
}

[[noreturn]] void FailColumn(const std::string& english, const std::string& german) {
  throw ERecordingError(english, german);
}

// The 0-based column of one entry of the choice: a 1-based number, or a name
// of the header (its exact spelling first, then in any case).
size_t ResolveColumn(const std::string& entry, const std::vector<std::string>& header,
                     size_t count) {
  const auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  if (!entry.empty() && std::all_of(entry.begin(), entry.end(), digit)) {
    const size_t number = entry.size() > 9 ? 0 : std::stoul(entry);
    if (number < 1 || number > count)
      FailColumn("column " + entry + " does not exist (the file has " + std::to_string(count) +
                     " columns)",
                 "Spalte " + entry + " gibt es nicht; die Datei hat " + std::to_string(count) +
                     " Spalten. Wählen Sie eine Nummer von 1 bis " + std::to_string(count) + ".");
    return number - 1;
  }
  for (const bool exact : {true, false})
    for (size_t i = 0; i < header.size(); ++i)
      if (exact ? header[i] == entry : strcasecmp(header[i].c_str(), entry.c_str()) == 0) return i;
  if (header.empty())
    FailColumn("no column named '" + entry + "': the file has no header; give column numbers",
               "Keine Spalte „" + entry +
                   "“: die Datei hat keine Kopfzeile. Wählen Sie die Spalten mit ihren Nummern.");
  FailColumn("no column named '" + entry + "' (the header names " + NameList(header) + ")",
             "Keine Spalte „" + entry + "“; die Kopfzeile nennt " + NameList(header) + ".");
}

std::vector<size_t> ChooseColumns(const TLogOptions& options,
                                  const std::vector<std::string>& header, size_t count,
                                  size_t line) {
  std::vector<size_t> chosen;
  if (options.Columns.empty()) {
    if (count < 3 || count > 4)
      FailLine(line,
               "expected 3 or 4 columns (time, input, output[, enable]), found " +
                   std::to_string(count) + "; choose them with --columns TIME,INPUT,OUTPUT",
               std::to_string(count) +
                   " Spalten, erwartet werden 3 oder 4 (Zeit, Eingang, Ausgang[, Freigabe]). "
                   "Wählen Sie die Spalten aus.");
    for (size_t i = 0; i < count; ++i) chosen.push_back(i);
    return chosen;
  }
  for (const std::string& entry : options.Columns)
    chosen.push_back(ResolveColumn(entry, header, count));
  return chosen;
}

// Reads the data lines into the log, checking every value and the time order.
class TLogReader {
 public:
  TLogReader(TLog& log, const std::vector<size_t>& columns, char delimiter)
      : log_(log), columns_(columns), delimiter_(delimiter), numbers_(log.DecimalComma) {
    targets_ = {&log.Time, &log.Input, &log.Output, &log.Enable};
  }

  void Line(const TLine& line) {
    SplitFields(line.Text, delimiter_, fields_);
    for (size_t c = 0; c < columns_.size(); ++c) {
      if (columns_[c] >= fields_.size())
        FailLine(line.Number,
                 "expected " + std::to_string(log_.ColumnCount) + " columns, found " +
                     std::to_string(fields_.size()),
                 std::to_string(fields_.size()) + " Spalten, erwartet werden " +
                     std::to_string(log_.ColumnCount) +
                     ". Ergänzen oder entfernen Sie die unvollständige Zeile.");
      targets_[c]->push_back(Value(fields_[columns_[c]], c, line.Number));
    }
    CheckTime(line.Number);
  }

 private:
  long double Value(std::string_view field, size_t column, size_t line) {
    const std::string& name = log_.Names[column];
    if (field.empty())
      FailLine(line, "the column " + name + " is empty (a gap in the log)",
               "die Spalte " + name +
                   " ist leer, eine Lücke in der Aufzeichnung. Füllen Sie die Lücke oder "
                   "entfernen Sie die Zeile.");
    if (numbers_.HasThousandsSeparator(field)) {
      // Built by appending: GCC's -Wrestrict misreads a chain of + on a view's copy.
      std::string english(1, '\'');
      english.append(field).append("' has a thousands separator; export without one");
      std::string german("„");
      german.append(field).append(
          "“ enthält ein Tausendertrennzeichen. Exportieren Sie die Zahlen ohne "
          "Tausendertrennzeichen.");
      FailLine(line, english, german);
    }
    long double value = 0;
    const TValueCheck check = numbers_.Read(field, value);
    if (check == TValueCheck::NotFinite) FailNotFinite(line);
    if (check == TValueCheck::NotANumber)
      FailLine(line, "not a number: '" + std::string(field) + "'",
               "„" + std::string(field) + "“ ist keine Zahl. Prüfen Sie die Zeile" +
                   (log_.DecimalComma
                        ? "."
                        : "; ist es ein deutscher Export, lesen Sie ihn mit Dezimalkomma."));
    return value;
  }

  void CheckTime(size_t line) {
    const std::vector<long double>& t = log_.Time;
    if (t.size() < 2 || t.back() > t[t.size() - 2]) return;
    const std::string time = std::to_string(static_cast<double>(t.back()));
    if (t.back() == t[t.size() - 2])
      FailLine(line, "the time repeats (" + time + ")",
               "die Zeit " + time +
                   " wiederholt sich. Entfernen Sie die doppelte Zeile oder mitteln Sie sie.");
    FailLine(line, "the time goes backwards (" + time + ")",
             "die Zeit " + time +
                 " läuft rückwärts. Sortieren Sie die Zeilen nach der Zeit oder teilen Sie die "
                 "Datei in ihre Läufe.");
  }

  TLog& log_;
  const std::vector<size_t>& columns_;
  char delimiter_;
  TNumberReader numbers_;
  std::vector<std::vector<long double>*> targets_;
  std::vector<std::string_view> fields_;
};

long double Median(std::vector<long double> values) {
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// Linear interpolation of input and output onto tOrigin + k * dt for k from
// -before to count - before - 1; the enable gate holds its last sample.
void Resample(TLog& log, long double tOrigin, long double dt, size_t before, size_t count) {
  const std::vector<long double> time = std::move(log.Time);
  const std::vector<long double> input = std::move(log.Input), output = std::move(log.Output),
                                 enable = std::move(log.Enable);
  log.Time.clear();
  log.Input.clear();
  log.Output.clear();
  log.Enable.clear();
  size_t j = 0;
  for (size_t k = 0; k < count; ++k) {
    const long double t =
        tOrigin + (static_cast<long double>(k) - static_cast<long double>(before)) * dt;
    while (j + 2 < time.size() && time[j + 1] <= t) ++j;
    const long double w = std::clamp((t - time[j]) / (time[j + 1] - time[j]), 0.0L, 1.0L);
    log.Time.push_back(t);
    log.Input.push_back(input[j] + w * (input[j + 1] - input[j]));
    log.Output.push_back(output[j] + w * (output[j + 1] - output[j]));
    if (!enable.empty()) log.Enable.push_back(enable[w < 1 ? j : j + 1]);
  }
}

// The grid passes through the row where the input steps, so that the step
// stays at the time it was logged and not at the next grid point after it,
// which would shorten the dead time by up to a step.
long double GridOrigin(const TLog& log) {
  const std::vector<float> input(log.Input.begin(), log.Input.end());
  const int32_t step = StepIndex(input.data(), static_cast<int32_t>(input.size()));
  return step > 0 && static_cast<size_t>(step) < input.size() ? log.Time[step] : log.Time.front();
}

void ResampleIfIrregular(TLog& log) {
  const std::vector<long double>& t = log.Time;
  if (t.size() < 3) return;
  std::vector<long double> steps(t.size() - 1);
  for (size_t i = 1; i < t.size(); ++i) steps[i - 1] = t[i] - t[i - 1];
  const long double dt = Median(steps);
  long double deviation = 0;
  for (const long double step : steps) deviation = std::max(deviation, std::fabs(step - dt) / dt);
  if (!(deviation > kIrregularStep)) return;
  const long double origin = GridOrigin(log);
  const long double before = std::floor((origin - t.front()) / dt * (1 + 1e-12L));
  const long double points = before + std::floor((t.back() - origin) / dt * (1 + 1e-12L)) + 1;
  // A grid of the median step over a log with long gaps could be far larger
  // than the log; such a log is refused rather than filled in.
  if (!(points <= kMaxGridGrowth * static_cast<long double>(t.size())))
    throw ERecordingError(
        "the time steps vary too much to resample onto the median step of " +
            std::to_string(static_cast<double>(dt)) + "; remove the gaps or split the log",
        "Die Zeitschritte schwanken zu stark, um sie auf den mittleren Schritt von " +
            std::to_string(static_cast<double>(dt)) +
            " umzurechnen. Entfernen Sie die Lücken oder teilen Sie die Datei.");
  Resample(log, origin, dt, static_cast<size_t>(before), static_cast<size_t>(points));
  log.Resampled = TResampling{dt, deviation};
}

std::vector<std::string> HeaderNames(const std::vector<std::string_view>& fields) {
  std::vector<std::string> names;
  names.reserve(fields.size());
  for (const std::string_view field : fields) names.push_back(Unquoted(field));
  return names;
}

}  // namespace

long double TLog::StepWidth() const {
  if (Resampled) return Resampled->Dt;
  return Time.size() >= 2 ? Time[1] - Time[0] : 0;
}

bool LooksLikeDecimalComma(std::string_view text) {
  const std::vector<TLine> lines = ContentLines(text);
  return !lines.empty() && DetectDecimalComma(lines, Delimiter(lines.front().Text));
}

TLogColumns PeekLogColumns(std::string_view text) {
  TLogColumns columns;
  const std::vector<TLine> lines = ContentLines(text);
  if (lines.empty()) return columns;
  const char delimiter = Delimiter(lines.front().Text);
  columns.DecimalComma = DetectDecimalComma(lines, delimiter);
  std::vector<std::string_view> fields;
  SplitFields(lines.front().Text, delimiter, fields);
  TNumberReader numbers(columns.DecimalComma);
  const bool header = !IsNumericLine(fields, numbers);
  for (size_t i = 0; i < fields.size(); ++i)
    columns.Names.push_back(header ? Unquoted(fields[i]) : std::to_string(i + 1));
  return columns;
}

TLog ReadLog(std::string_view text, const TLogOptions& options) {
  const std::vector<TLine> lines = ContentLines(text);
  if (lines.empty()) FailNoRows();
  TLog log;
  const char found = Delimiter(lines.front().Text);
  log.DecimalComma = options.DecimalComma || DetectDecimalComma(lines, found);
  const char delimiter = found == kAnySeparator && log.DecimalComma ? kBlanks : found;
  std::vector<std::string_view> fields;
  SplitFields(lines.front().Text, delimiter, fields);
  TNumberReader numbers(log.DecimalComma);
  const bool hasHeader = !IsNumericLine(fields, numbers);
  if (hasHeader) log.Header = HeaderNames(fields);
  const size_t first = hasHeader ? 1 : 0;
  if (first == lines.size()) FailNoRows();
  SplitFields(lines[first].Text, delimiter, fields);
  log.ColumnCount = fields.size();
  const std::vector<size_t> columns =
      ChooseColumns(options, log.Header, log.ColumnCount, lines[first].Number);
  for (const size_t c : columns)
    log.Names.push_back(c < log.Header.size() && !log.Header[c].empty() ? log.Header[c]
                                                                        : std::to_string(c + 1));
  TLogReader reader(log, columns, delimiter);
  for (size_t i = first; i < lines.size(); ++i) reader.Line(lines[i]);
  if (options.Resample) ResampleIfIrregular(log);
  return log;
}

TLog ReadLog(int fd, const TLogOptions& options) {
  std::string text;
  char block[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      throw ERecordingError(
          std::string("cannot read: ") + std::strerror(errno),
          std::string("Die Datei kann nicht gelesen werden: ") + std::strerror(errno));
    if (n == 0) break;
    if (text.size() + static_cast<size_t>(n) > kMaxLogBytes)
      throw ERecordingError("larger than 4 GiB", "Die Datei ist größer als 4 GiB.");
    text.append(block, static_cast<size_t>(n));
  }
  return ReadLog(text, options);
}

void SendLog(const TLog& log, IRecordingSink& sink) {
  sink.Start(log.Time.size() >= 2 ? log.StepWidth() : 0);
  std::vector<TRecordingSample> samples(log.Time.size());
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = {static_cast<float>(log.Input[i]), static_cast<float>(log.Output[i]),
                  !log.Enable.empty() && log.Enable[i] > 2.5L};
  sink.Rows(samples.data(), samples.size());
}

}  // namespace velmora
