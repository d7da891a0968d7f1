#include "identification/VelmoraNoiseHints.h"

#include <algorithm>
#include <charconv>

#include "identification/VelmoraFrame.h"
#include "identification/VelmoraIdent.h"
#include "identification/VelmoraMethods.h"

namespace velmora {

namespace {

constexpr int32_t kNoisyText = 1701;
constexpr const char* kNoisyBuiltIn =
    "Die Messung ist verrauscht (Rauschen ≈ %s % des Endwerts). Schalten Sie „Glätten“ ein.";
constexpr int32_t kNoisySmoothedText = 1702;
constexpr const char* kNoisySmoothedBuiltIn =
    "Die Messung ist verrauscht (Rauschen ≈ %s % des Endwerts); auch geglättet lässt sich der "
    "Streckentyp nicht ermitteln. Wählen Sie ein längeres Zeitfenster oder den Streckentyp "
    "manuell.";
constexpr int32_t kNoGainText = 1703;
constexpr const char* kNoGainBuiltIn =
    "Die Streckenverstärkung fehlt (KS = 0). Ermitteln Sie sie unter „Analyse“ oder tragen Sie "
    "In und Out ein.";

}  // namespace

void AddHint(TBlockState& state, const char* hint) {
  if (std::find(state.FHints.begin(), state.FHints.end(), hint) == state.FHints.end())
    state.FHints.emplace_back(hint);
}

void RemoveHint(TBlockState& state, const char* hint) {
  std::erase(state.FHints, hint);
}

std::string PercentText(long double relative) {
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer,
                                 static_cast<double>(100 * relative), std::chars_format::general, 2)
                       .ptr;
  return {buffer, end};
}

std::string AnalysisNoiseHint(const TBlockState& state) {
  if (!(state.FNoise.Relative > kNoiseTolerance)) return "";
  std::string text = state.SmoothCB ? LibraryText(kNoisySmoothedText, kNoisySmoothedBuiltIn)
                                    : LibraryText(kNoisyText, kNoisyBuiltIn);
  const size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, PercentText(state.FNoise.Relative));
  return text;
}

void NoteAnalysisNoise(TBlockState& state, int result) {
  // Too few values are not a matter of noise; a type found on smoothed data
  // needs no hint, while one found on the raw noisy data may well be wrong.
  if (result == kTypeTooFewValues || (result == kTypeFound && state.SmoothCB)) return;
  state.HintText = AnalysisNoiseHint(state);
  if (state.SmoothCB && result != kTypeFound && !state.HintText.empty())
    ShowInformation(state.HintText);
}

bool RefuseModelWithoutGain(TBlockState& state) {
  state.HintText.clear();
  if (PlantGain(state) != 0) return false;
  state.HintText = LibraryText(kNoGainText, kNoGainBuiltIn);
  if (state.SmoothCB) ShowInformation(state.HintText);
  return state.SmoothCB;
}

}  // namespace velmora
