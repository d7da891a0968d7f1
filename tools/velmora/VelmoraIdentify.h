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
  // --measured: the block's measured mode for real logs.
  bool Measured = false;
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
// EOutputError when the curves cannot be written (then none is).
void RunIdentify(TBlockState& state, const TRecordingSource& recording,
                 const TIdentifyOptions& options, TMessageCollector& messages);

nlohmann::ordered_json JsonReport(const TBlockState& state, const TMessageCollector& messages);
std::string TextReport(const TBlockState& state, const TMessageCollector& messages,
                       const TIdentifyOptions& options);

}  // namespace velmora
