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

// ---- Küpfmüller --------------------------------------------------------------

int CalcKuepfmueller(TBlockState& state);
void Button10Click(TBlockState& state);

// ---- Strejc ------------------------------------------------------------------

bool CalcStrejc(TBlockState& state);
void Button11Click(TBlockState& state);

// ---- P-Tn approximation ------------------------------------------------------

// n! by repeated multiplication, for 0 <= n <= 12.
int32_t Factorial(int32_t n);
int CalcPTn(TBlockState& state);
void Button15Click(TBlockState& state);

// ---- P-T2S approximation -----------------------------------------------------

// Result -4: fewer than two upward crossings of the last value or two maxima,
// or parameters without a value.
int CalcPT2S(TBlockState& state);
void PT2SButtonClick(TBlockState& state);

// ---- Tu/Tg -------------------------------------------------------------------

// Result -4: Tg/Tu below 9.65; -5: above 20.09.
int CalcTuTg(TBlockState& state);
void PT1T2TuTgButtonClick(TBlockState& state);

// ---- Naslin ------------------------------------------------------------------

// Result -4: a numerical failure.
int CalcNaslin(TBlockState& state);
void NaslinButtonClick(TBlockState& state);

// ---- Ormanns -----------------------------------------------------------------

// Result -4: t30/t70 above 0.45.
int CalcOrmanns(TBlockState& state);
void OrmannsButtonClick(TBlockState& state);

// ---- Thal-Larsen -------------------------------------------------------------

// Result -4: the shape ratio lies outside the table.
int CalcThalLarsen(TBlockState& state);
void ThalLarsenButtonClick(TBlockState& state);

}  // namespace velmora
