// `velmora identify`: a recorded step response run through the block's own
// commands in the order a user would press them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "components/OrbMessages.h"
#include "state/VelmoraState.h"
#include "tools/velmora/VelmoraRecording.h"

namespace velmora {

struct TIdentifyOptions {
  std::optional<long double> Dt;
  bool Enable = false;
  std::optional<std::string> T1, T2, InOffset, OutOffset;
  bool Integral = false;
  std::optional<std::string> Type;  // "mit", "ohne" or "unbekannt"
  std::optional<std::string> GainIn, GainOut;
  std::vector<std::string> Methods;  // empty: all, in the fixed order
  std::optional<std::string> CurvesDir;
  // --smooth: absent for "off", kAutoWidth for "auto", else the width in samples.
  std::optional<int32_t> Smooth;
  // Real logs, read before the run: the columns by name or number, a German
  // export forced, and the working point and time window found from the
  // recorded signals. With either found, given offsets and window limits are
  // used at full precision. Measured sets the block's measured mode.
  std::vector<std::string> Columns;
  bool DecimalComma = false;
  bool OffsetsAuto = false, WindowAuto = false;
  bool Measured = false;
  // An output offset fitted with the model of an earlier run, in place of the
  // start level of a log without a baseline; it still counts as found.
  std::optional<long double> FittedOutOffset;
};

// The working point a run used: found, typed, or both.
struct TUsedWorkingPoint {
  long double TStep = 0, InOffset = 0, OutOffset = 0, T1 = 0, T2 = 0;
  bool Auto = false;     // the offsets are the ones found
  bool Baseline = true;  // found from samples before the step
};

// Collects every message box with the command that showed it.
class TMessageCollector : public orb::IMessageSink {
 public:
  struct TEntry {
    std::string Command, Text;
  };
  void ShowMessageBox(const std::string& text, const std::string& caption, unsigned flags) override;
  std::string Command = "run";
  std::vector<TEntry> Entries;
};

// Reads a recording into the sink it is given: a file, a text or made-up rows.
using TRecordingSource = std::function<void(IRecordingSink&)>;

// Runs the recording and the commands. Throws std::invalid_argument for an
// unknown method or plant type name, the source's ERecordingError, and
// EOutputError when the curves cannot be written (then none is). With the
// offsets or the window found automatically, returns the working point.
std::optional<TUsedWorkingPoint> RunIdentify(TBlockState& state, const TRecordingSource& recording,
                                             const TIdentifyOptions& options,
                                             TMessageCollector& messages);

nlohmann::ordered_json JsonReport(const TBlockState& state, const TMessageCollector& messages);
std::string TextReport(const TBlockState& state, const TMessageCollector& messages,
                       const TIdentifyOptions& options);

}  // namespace velmora
