// Text recordings of a step response: one row per host step with time, input,
// output and optionally the enable input. The reader makes one pass over the
// file in large blocks and hands the rows over as the block stores them.
//
// Format: blank lines and lines starting with '#' are skipped, a first
// remaining line that is not numeric is a header; lines end in LF, CR or CR LF;
// a UTF-8 byte-order mark at the start is skipped; columns are separated by
// commas, semicolons, tabs or blanks, '.' is the decimal separator.
//
// Every value is exactly what parsing it as an x87 extended number and then
// storing it would give: inputs and outputs rounded from the extended value to
// single precision, the enable gate compared in extended precision, the step
// width the extended difference of the first two times.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "components/OrbList.h"
#include "components/OrbProjInfo.h"

namespace velmora {

// A malformed or unreadable recording; the message names the line where there
// is one. what() is the command line's English text; German() says the same,
// and what to do about it, for the window and the host.
class ERecordingError : public std::runtime_error {
 public:
  ERecordingError(const std::string& english, std::string german)
      : std::runtime_error(english), german_(std::move(german)) {}
  const std::string& German() const { return german_; }

 private:
  std::string german_;
};

// The one rule for a value in any reader of recordings (the command line, the
// window, the host's replay): a number in the C locale that is finite. NaN and
// infinities are numbers that are refused, so a line holding them is never
// taken for a header.
enum class TValueCheck { Ok, NotANumber, NotFinite };
TValueCheck CheckValue(std::string_view token, long double& value);
// What every reader says of such a value, after the line's number.
extern const char* const kNotFiniteGerman;

// The errors for one line, in both languages.
[[noreturn]] void FailLine(size_t line, const std::string& english, const std::string& german);
[[noreturn]] void FailNotFinite(size_t line);
[[noreturn]] void FailNoRows();

// One data row as the block keeps it.
struct TRecordingSample {
  float Input = 0;
  float Output = 0;
  bool Enabled = false;  // the enable column is above 2.5 (a missing one is 0)
};

// Receives the rows of a recording in order.
class IRecordingSink {
 public:
  virtual ~IRecordingSink() = default;
  // Once, before the first rows: time[1] - time[0], or 0 for a single row.
  virtual void Start(long double stepWidth) = 0;
  virtual void Rows(const TRecordingSample* rows, size_t count) = 0;
};

// Reads the whole recording. Throws ERecordingError for a malformed line, a
// value that is not finite, a read error, or a file without data rows.
void ReadRecording(int fd, IRecordingSink& sink);
void ReadRecording(std::string_view text, IRecordingSink& sink);

// A recording file open for reading, closed again at the end; a descriptor
// below 0 when it cannot be opened (errno says why).
class TRecordingFile {
 public:
  explicit TRecordingFile(const std::string& path);
  ~TRecordingFile();
  TRecordingFile(const TRecordingFile&) = delete;
  TRecordingFile& operator=(const TRecordingFile&) = delete;
  int Descriptor() const { return fd_; }

 private:
  int fd_;
};

// The rows collected into single-precision lists.
struct TRecordingLists : IRecordingSink {
  void Start(long double stepWidth) override { StepWidth = stepWidth; }
  void Rows(const TRecordingSample* rows, size_t count) override;

  long double StepWidth = 0;
  orb::TSingleList Input, Output, Enable;  // Enable holds 1 or 0
};

// One curve file of the family (.SIM): eight lines "!" plus a string of the
// project information, then one line "time value" per sample. Lines end in
// CR LF, LF or CR; blank lines among the samples are skipped.
struct TSimCurve {
  orb::TProjectInfo Info;
  std::vector<long double> Time;  // as written, in extended precision
  std::vector<float> Values;      // single precision, as the block stores samples
};

// Reads a whole curve file. Throws ERecordingError for a missing header line, a
// malformed sample line, a time that is not finite, a read error, or a file
// without samples.
void ReadSimCurve(int fd, TSimCurve& curve);
void ReadSimCurve(std::string_view text, TSimCurve& curve);

// The two curves as one recording into empty lists, input and output, every
// sample enabled: the curves hold what a run recorded, past its gate. The step
// width is the one whose times, stored as singles, are the curves' times where
// there is one, so curves the block saved load back as the samples it
// recorded. Throws ERecordingError when the times differ in count or in any
// sample.
void CombineSimCurves(const TSimCurve& input, const TSimCurve& output, TRecordingLists& lists);

// Parses one number in the C locale as an x87 extended value; the whole token
// must be consumed.
bool ParseNumber(std::string_view token, long double& value);

}  // namespace velmora
