// Step-test logs as data loggers and spreadsheets write them: a header naming
// more columns than the block records, ";" between the fields and "," as the
// decimal mark in a German export, and a time column that is not quite
// equidistant. The reader picks the columns, reads the numbers as they are
// written, and puts the samples on the uniform grid the block's run needs.
//
// Format: blank lines and lines starting with '#' are skipped, a first
// remaining line that is not numeric is the header; lines end in LF, CR or
// CR LF. The fields of a line are separated by ';', else a tab, else ',',
// whichever the first line holds (blanks around a field are dropped), else by
// runs of blanks; an empty field is a gap. A German export is one whose fields are separated by ';'
// and whose numbers hold a decimal comma.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "state/VelmoraRecordingFile.h"

namespace velmora {

struct TLogOptions {
  // Time, input, output and optionally enable, each a header name or a 1-based
  // column number; empty takes the first three (or four) columns of a file
  // that has no more.
  std::vector<std::string> Columns;
  bool DecimalComma = false;  // read as a German export whatever the detection says
  bool Resample = true;       // put irregular times on the uniform grid
};

// What resampling did: the grid's step (the median step of the log) and the
// largest deviation of a step of the log from it, relative to it.
struct TResampling {
  long double Dt = 0;
  long double MaxStepDeviation = 0;
};

struct TLog {
  std::vector<std::string> Header;  // every column's name; empty without a header
  std::vector<std::string> Names;   // the chosen columns: their header names, else their numbers
  size_t ColumnCount = 0;           // fields per data line
  bool DecimalComma = false;
  std::vector<long double> Time, Input, Output, Enable;  // Enable empty unless chosen
  std::optional<TResampling> Resampled;
  // The step width of the run: the grid's step, else time[1] - time[0], else 0.
  long double StepWidth() const;
};

// Reads the whole log. Throws ERecordingError, naming the line, for a field
// that is not a number, is empty (a gap) or not finite, a thousands separator
// in a German export, a line with too few fields, a time that goes backwards
// or repeats, a column that does not exist, or a log without data rows.
TLog ReadLog(std::string_view text, const TLogOptions& options);

// The same from an open file, read to its end; a read error throws as well.
TLog ReadLog(int fd, const TLogOptions& options);

// The names a column choice offers (the header, else "1", "2", ...) and
// whether the numbers have a decimal comma, from the first lines of a file.
struct TLogColumns {
  std::vector<std::string> Names;
  bool DecimalComma = false;
};
TLogColumns PeekLogColumns(std::string_view text);

// Whether the first lines read as a German export.
bool LooksLikeDecimalComma(std::string_view text);

// Hands the samples to the sink as the recording reader does (a window's
// TRecordingLists among them).
void SendLog(const TLog& log, IRecordingSink& sink);

}  // namespace velmora
