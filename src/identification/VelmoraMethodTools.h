// Pieces that several identification methods share beyond the command frame:
// the P-T1-T2 model curve, level crossings on the normalised output, model
// curves by step simulation, and the two table lookups.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "identification/VelmoraFrame.h"
#include "simulation/OrbSimul.h"
#include "state/VelmoraState.h"

namespace velmora {

// A division that no refusal of a method covers had no value; the command ends
// with the numerical-failure message.
inline constexpr int kResultNumericalFault = -6;

// ReportResult, plus the numerical-failure message for kResultNumericalFault.
bool ReportMethodResult(int code, const TMethodTexts& texts);

// The model curve of a P-T1-T2 model whose time constants the two fields hold,
// then the fit fields and the repaint; a curve without value ends the command.
void PT1T2ModelCommand(TBlockState& state, orb::TRealEdit& t1Edit, orb::TRealEdit& t2Edit,
                       orb::TRealEdit& fqsEdit, orb::TRealEdit& meanErrorEdit);

// The steepest five-point slope magnitude of y and its centre index; among
// equal slopes the last centre wins. False when the step width is 0.
bool SteepestSlope(const float* y, int32_t n, long double dt, long double& sMax, int32_t& cMax);

// Walks the normalised output upward from k for the first interval with
// y[k-1] <= level <= y[k]: tests k, steps k by 1, and stops after a crossing or
// when k reaches N-1, but tests at least once. A k beyond the last sample is
// never tested: the level then counts as not found. The time of a crossing is
// t[k-1] + dt (y[k] - level) / (y[k] - y[k-1]), measured from the upper sample;
// an interval lying flat on the level gives t[k-1].
bool FindLevelCrossing(const TBlockState& state, long double dt, long double level, int32_t& k,
                       long double& time);

// gain e^(-deadTime s) / (den[0] + den[1] s + ... + den[n] s^n).
orb::TTransferModel LagModel(long double gain, std::initializer_list<long double> den,
                             long double deadTime);

// Empties the model lists and fills them with the model's simulated step
// response on the grid of the normalised time, then writes the fit fields and
// repaints. Denominator coefficients of 0 at the top are dropped, so the model
// is simulated as the lower-order model it reduces to. A curve that ends
// early keeps lists of equal length; the fit fields are then not written and
// the user is told why.
void SimulatedModelCommand(TBlockState& state, orb::TTransferModel model, orb::TRealEdit& fqsEdit,
                           orb::TRealEdit& meanErrorEdit);

// The rising rows of the Tu/Tg table around the ratio r = Tg/Tu (first pair of
// neighbours with X[k] <= r <= X[k+1]); false when no pair encloses r.
bool LookupTuTg(long double r, long double& a, long double& b);

// The rows of the Thal-Larsen table around the shape ratio x (first pair with
// X[k] >= x >= X[k+1]); false when no pair encloses x.
bool LookupThalLarsen(long double x, long double& mue, long double& p, long double& q);

}  // namespace velmora
