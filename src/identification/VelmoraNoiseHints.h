// What the commands tell the user about a noisy measurement. While smoothing
// is off, the commands show the message boxes they always showed and the hint
// goes to HintText, which the window shows in its status bar; while it is on, a
// message box says it as well.
#pragma once

#include <string>

#include "state/VelmoraState.h"

namespace velmora {

// Relative noise above which the settled test of the plant analysis (the last
// change within a thousandth of the last sample) fails on a noticeable share
// of recordings: at 0.03 % the difference of two samples has a deviation of
// 0.042 %, and exceeds a thousandth in about one recording in fifty.
inline constexpr long double kNoiseTolerance = 3e-4L;

// The notes of a measured response in FHints: one that has not settled within
// the record, and one analysed as its mirror image.
inline constexpr const char* kNotSettledHint = "nicht eingeschwungen";
inline constexpr const char* kMirroredHint = "negative Verstärkung";
// Adds a note once; removes it.
void AddHint(TBlockState& state, const char* hint);
void RemoveHint(TBlockState& state, const char* hint);

// The percentage with two significant digits and the decimal point of the
// fields ("1.2"), independent of the locale.
std::string PercentText(long double relative);

// The hint for a failed analysis, or "" while the noise is tolerable.
std::string AnalysisNoiseHint(const TBlockState& state);

// After the analysis and its own message: the noise hint, where there is one,
// goes to HintText: with smoothing off after any analysis (a type found on raw
// noisy data is a guess), with it on after a failed one, which then also gets a
// message box of its own.
void NoteAnalysisNoise(TBlockState& state, int result);

// True when a model would be drawn with the plant gain 0, which KSEdit keeps
// when the type was chosen by hand and the gain never found. With smoothing on
// the command says so and draws no model; with it off the model is drawn with
// the gain 0 as before and only HintText says so.
bool RefuseModelWithoutGain(TBlockState& state);

}  // namespace velmora
