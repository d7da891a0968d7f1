#include "tools/velmora/VelmoraRecording.h"

#include <locale.h>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace velmora {

namespace {
locale_t CLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
  return locale;
}

bool IsSeparator(char c) {
  return c == ',' || c == ';' || c == '\t' || c == ' ' || c == '\r';
}

std::vector<std::string_view> SplitColumns(std::string_view line) {
  std::vector<std::string_view> columns;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsSeparator(line[i])) ++i;
    const size_t start = i;
    while (i < line.size() && !IsSeparator(line[i])) ++i;
    if (i > start) columns.push_back(line.substr(start, i - start));
  }
  return columns;
}

std::string_view Trimmed(std::string_view line) {
  while (!line.empty() && (IsSeparator(line.front()) || line.front() == '\n'))
    line.remove_prefix(1);
  while (!line.empty() && (IsSeparator(line.back()) || line.back() == '\n')) line.remove_suffix(1);
  return line;
}

// Reads the columns of one row; false when a column is not a number.
bool ParseRow(const std::vector<std::string_view>& columns, TRecordingRow& row) {
  long double* targets[] = {&row.Time, &row.Input, &row.Output, &row.Enable};
  for (size_t c = 0; c < columns.size() && c < 4; ++c)
    if (!ParseNumber(columns[c], *targets[c])) return false;
  return true;
}
}  // namespace

bool ParseNumber(std::string_view token, long double& value) {
  if (token.empty() || token.size() > 400) return false;
  const std::string text(token);
  char* end = nullptr;
  value = strtold_l(text.c_str(), &end, CLocale());
  return end == text.c_str() + text.size();
}

std::vector<TRecordingRow> ParseRecording(std::string_view text) {
  std::vector<TRecordingRow> rows;
  bool headerAllowed = true;
  size_t lineNumber = 0;
  while (!text.empty()) {
    const size_t newline = text.find('\n');
    const std::string_view raw = text.substr(0, newline);
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    ++lineNumber;
    const std::string_view line = Trimmed(raw);
    if (line.empty() || line.front() == '#') continue;
    const auto columns = SplitColumns(line);
    TRecordingRow row;
    const bool numeric = ParseRow(columns, row);
    if (!numeric && headerAllowed) {
      headerAllowed = false;
      continue;
    }
    headerAllowed = false;
    if (!numeric) throw ERecordingError("line " + std::to_string(lineNumber) + ": not a number");
    if (columns.size() < 3 || columns.size() > 4)
      throw ERecordingError("line " + std::to_string(lineNumber) +
                            ": expected 3 or 4 columns (time, input, output[, enable]), found " +
                            std::to_string(columns.size()));
    rows.push_back(row);
  }
  return rows;
}

std::string DemoRecording() {
  // K = 2, three equal lags of 1.5 s, dead time 0.8 s, unit step at t = 0.
  constexpr double K = 2, T = 1.5, Tt = 0.8, dt = 0.05;
  constexpr int rows = 800;
  std::string text = "# Demo: P-T3 with dead time, unit step at t = 0\ntime;input;output\n";
  char line[96];
  for (int i = 0; i < rows; ++i) {
    const double t = i * dt;
    const double x = (t - Tt) / T;
    const double y = t < Tt ? 0 : K * (1 - std::exp(-x) * (1 + x + x * x / 2));
    std::snprintf(line, sizeof line, "%.2f;1;%.9g\n", t, y);
    text += line;
  }
  return text;
}

}  // namespace velmora
