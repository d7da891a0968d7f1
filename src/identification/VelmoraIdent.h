// The commands of the pages "Analyse" and "Identifikation": the plant analysis
// and, for each identification method, its parameter routine and the handler of
// its "Ermitteln" button. Every command works on the block state only.
#pragma once

#include <cstdint>

#include "state/VelmoraState.h"

namespace velmora {

// ---- Plant analysis ----------------------------------------------------------

// Result codes of AnalyzePlantType.
enum : int {
  kTypeFound = 0,
  kTypeTooFewValues = -1,
  kTypeNegativeGain = -2,
  kTypeNotFound = -3,
  kTypeNumericalFailure = -4,
};

// The larger of two values; b when they are equal.
long double MaxReal(long double a, long double b);

// Classifies the normalised response, checks the radio buttons and returns a code above.
int AnalyzePlantType(TBlockState& state);
// Fills the gain fields for the checked plant type and enables them. Only after
// AnalyzePlantType has returned kTypeFound.
void AnalyzePlantGain(TBlockState& state);
// "Ermitteln" on the page "Analyse".
void AnalyzeButtonClick(TBlockState& state);

// ---- The identification methods ----------------------------------------------
//
// Each method has a parameter routine CalcX (kResultOk, a shared refusal of
// VelmoraFrame.h or one of its own codes below), a model step XModel that draws
// the model curve and its fit once the parameters are there, and the handler of
// its "Ermitteln" button, which runs both through the method table.

// ---- Küpfmüller --------------------------------------------------------------

enum : int { kKuepfmuellerNumericalFault = -4 };
int CalcKuepfmueller(TBlockState& state);
void KuepfmuellerModel(TBlockState& state);
void Button10Click(TBlockState& state);

// ---- Strejc ------------------------------------------------------------------

enum : int {
  kStrejcNotDetermined = -4,   // fewer than three samples
  kStrejcPointMissing = -5,    // no sample pair brackets 20 % or 80 % of the last sample
  kStrejcNoFinalValue = -6,    // the last sample is 0 or the 20 % point lies beyond it
  kStrejcPointsCoincide = -7,  // 20 % and 80 % on one sample, or 80 % at the last value
  kStrejcAtWindowStart = -8,   // a point on the first sample of the window
};
int CalcStrejc(TBlockState& state);
void StrejcModel(TBlockState& state);
void Button11Click(TBlockState& state);

// ---- P-Tn approximation ------------------------------------------------------

enum : int { kPTnNumericalFault = -4 };
// n! by repeated multiplication, for 0 <= n <= 12.
int32_t Factorial(int32_t n);
int CalcPTn(TBlockState& state);
void PTnModel(TBlockState& state);
void Button15Click(TBlockState& state);

// ---- P-T2S approximation -----------------------------------------------------

enum : int {
  kPT2SNumericalFault = -4,  // parameters without a value
  kPT2SNoOvershoot = -5,     // fewer than two upward crossings of the last value or two maxima
};
int CalcPT2S(TBlockState& state);
void PT2SModel(TBlockState& state);
void PT2SButtonClick(TBlockState& state);

// ---- Tu/Tg -------------------------------------------------------------------

enum : int {
  kTuTgRatioTooSmall = -4,  // Tg/Tu below 9.65
  kTuTgRatioTooLarge = -5,  // Tg/Tu above 20.09
  kTuTgNumericalFault = -6,
  kTuTgWithoutSelfRegulation = -7,  // the model needs a final value
};
int CalcTuTg(TBlockState& state);
void TuTgModel(TBlockState& state);
// A refused Tu/Tg command leaves its model parameters and fit at 0.
void TuTgRefused(TBlockState& state);
void PT1T2TuTgButtonClick(TBlockState& state);

// ---- Naslin ------------------------------------------------------------------

enum : int {
  kNaslinNumericalFault = -4,  // the slow decay has no amplitude
  kNaslinNoSlowDecay = -5,     // the deviation from the maximum ends before the middle
  kNaslinNoFastDecay = -6,     // nothing positive remains of the fast decay near the start
};
int CalcNaslin(TBlockState& state);
void NaslinModel(TBlockState& state);
void NaslinButtonClick(TBlockState& state);

// ---- Ormanns -----------------------------------------------------------------

enum : int {
  kOrmannsRatioTooLarge = -4,  // t30/t70 above 0.45
  kOrmannsNumericalFault = -6,
  kOrmannsNegativeLag = -7,  // t30/t70 below 0.3027: T2 would be negative
};
int CalcOrmanns(TBlockState& state);
void OrmannsModel(TBlockState& state);
void OrmannsButtonClick(TBlockState& state);

// ---- Thal-Larsen -------------------------------------------------------------

enum : int { kThalLarsenNotApplicable = -4 };  // the shape ratio lies outside the table
int CalcThalLarsen(TBlockState& state);
void ThalLarsenModel(TBlockState& state);
void ThalLarsenButtonClick(TBlockState& state);

}  // namespace velmora
