// The recording reader on any bytes: it hands over rows or throws its own
// error, never anything else; the lists it fills keep one length; a text read
// whole and the same bytes read from a file give the same rows. The curve-file
// reader on the same bytes likewise: samples or its own error, times and values
// of one length, and a curve read combines with itself. The log reader too:
// a log whose columns agree, or its own error in both languages.
#include <unistd.h>

#include <bit>
#include <cmath>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "state/VelmoraLogFile.h"
#include "state/VelmoraRecordingFile.h"

namespace {

constexpr size_t kPipeBytes = 60000;  // fits a pipe's buffer, so writing first cannot block

// Reads the bytes through a pipe, as `velmora identify` reads a file.
bool ReadThroughPipe(std::string_view text, velmora::TRecordingLists& lists) {
  int ends[2];
  if (::pipe(ends) != 0) return false;
  const bool written = ::write(ends[1], text.data(), text.size()) == ssize_t(text.size());
  ::close(ends[1]);
  bool read = false;
  try {
    if (written) velmora::ReadRecording(ends[0], lists);
    read = written;
  } catch (const velmora::ERecordingError&) {
  }
  ::close(ends[0]);
  return read;
}

// The log reader on the same bytes, as it comes and as a German export with
// the columns by number: columns of one length, finite values, times rising.
void CheckLog(std::string_view text) {
  for (const bool german : {false, true}) {
    velmora::TLogOptions options;
    options.DecimalComma = german;
    if (german) options.Columns = {"1", "2", "3"};
    try {
      const velmora::TLog log = velmora::ReadLog(text, options);
      const size_t n = log.Time.size();
      FUZZ_CHECK(n > 0 && log.Input.size() == n && log.Output.size() == n &&
                     (log.Enable.empty() || log.Enable.size() == n),
                 "a log of %zu, %zu and %zu rows", n, log.Input.size(), log.Output.size());
      for (size_t i = 0; i < n; ++i) {
        FUZZ_CHECK(std::isfinite(log.Input[i]) && std::isfinite(log.Output[i]),
                   "row %zu not finite", i);
        FUZZ_CHECK(i == 0 || log.Time[i] > log.Time[i - 1], "row %zu goes back in time", i);
      }
    } catch (const velmora::ERecordingError& error) {
      FUZZ_CHECK(!error.German().empty(), "no German text for: %s", error.what());
    }
  }
}

}  // namespace

int FuzzOne(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  velmora::TRecordingLists lists;
  bool read = false;
  try {
    velmora::ReadRecording(text, lists);
    read = true;
  } catch (const velmora::ERecordingError& error) {
    const std::string message = error.what();
    FUZZ_CHECK(message.rfind("line ", 0) == 0 || message == "no data rows",
               "message without a line: %s", message.c_str());
  }
  FUZZ_CHECK(
      lists.Input.Count() == lists.Output.Count() && lists.Input.Count() == lists.Enable.Count(),
      "lists of %d, %d and %d rows", lists.Input.Count(), lists.Output.Count(),
      lists.Enable.Count());
  FUZZ_CHECK(!read || lists.Input.Count() > 0, "read without a data row");
  velmora::TRecordingLists piped;
  if (size <= kPipeBytes) {
    FUZZ_CHECK(ReadThroughPipe(text, piped) == read, "the pipe and the text disagree");
    for (int32_t i = 0; read && i < lists.Input.Count(); ++i)
      FUZZ_CHECK(
          std::bit_cast<uint32_t>(lists.Output[i]) == std::bit_cast<uint32_t>(piped.Output[i]),
          "row %d differs through the pipe", i);
  }
  velmora::TSimCurve curve;
  try {
    velmora::ReadSimCurve(text, curve);
    FUZZ_CHECK(curve.Time.size() == curve.Values.size() && !curve.Time.empty(),
               "a curve of %zu times and %zu values", curve.Time.size(), curve.Values.size());
    velmora::TRecordingLists combined;
    velmora::CombineSimCurves(curve, curve, combined);
    FUZZ_CHECK(combined.Output.Count() == static_cast<int32_t>(curve.Time.size()),
               "combined into %d rows", combined.Output.Count());
  } catch (const velmora::ERecordingError& error) {
    const std::string message = error.what();
    FUZZ_CHECK(message.rfind("line ", 0) == 0 || message == "no data rows",
               "curve message without a line: %s", message.c_str());
  }
  CheckLog(text);
  long double value;
  velmora::ParseNumber(text.substr(0, 64), value);
  return 0;
}
