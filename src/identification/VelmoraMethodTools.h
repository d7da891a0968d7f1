// Pieces that several identification methods share beyond the command frame:
// the final value and step width of the normalised recording, the steepest
// slope, level crossings, the oscillation scan, the P-T1-Tt and P-T1-T2 model
// curves, model curves by step simulation, and the two table lookups.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

#include "identification/VelmoraFrame.h"
#include "simulation/OrbSimul.h"
#include "state/VelmoraState.h"

namespace velmora {

// The smallest slope and delay time a tangent construction works with, so a
// flat response or a tangent ahead of the start still gives a finite result.
inline constexpr long double kMinSlope = 1e-10L;

// How the mean of the last three samples divides by three. The Tu/Tg method
// multiplies by the extended value of 1/3, which rounds differently in the
// last bit; its table lookup depends on that.
enum class TThirds { kDivide, kTimesOneThird };

// The final value of a response: the mean of its last three samples.
long double FinalValue(const float* y, int32_t n, TThirds thirds = TThirds::kDivide);

// The step width of the normalised time grid, from its first two samples.
long double StepWidth(const TBlockState& state);

// The model curve of a P-T1-Tt model with the dead time and time constant the
// two fields hold, then the fit fields and the repaint; notFiniteText as for
// BuildModelCurve.
void PT1TtModelCommand(TBlockState& state, orb::TRealEdit& ttEdit, orb::TRealEdit& t1Edit,
                       orb::TRealEdit& fqsEdit, orb::TRealEdit& meanErrorEdit,
                       const std::string& notFiniteText = {});

// The model curve of a P-T1-T2 model whose time constants the two fields hold,
// then the fit fields and the repaint; a curve without value ends the command.
void PT1T2ModelCommand(TBlockState& state, orb::TRealEdit& t1Edit, orb::TRealEdit& t2Edit,
                       orb::TRealEdit& fqsEdit, orb::TRealEdit& meanErrorEdit);

// The steepest five-point slope magnitude of y and its centre index; among
// equal slopes the last centre wins. False when the step width is 0.
bool SteepestSlope(const float* y, int32_t n, long double dt, long double& sMax, int32_t& cMax);

// The first sample of the analysed output that lies after the smoother's onset
// joint, so that stencils from there on do not reach across it: the onset
// while a smoothed copy is read, else 0.
int32_t JointFreeStart(const TBlockState& state);

struct TCrossing {
  long double Time = 0;
  bool Flat = false;  // both samples lie on the level
};

// Walks the normalised output upward from k for the first interval with
// y[k-1] <= level <= y[k]: tests k, steps k by 1, and stops after a crossing or
// when k reaches N-1, but tests at least once. A k beyond the last sample is
// never tested: the level then counts as not found. The time of a crossing is
// t[k-1] + dt (y[k] - level) / (y[k] - y[k-1]), measured from the upper sample;
// an interval lying flat on the level gives t[k-1]. On return k is one past the
// upper sample of the crossing.
std::optional<TCrossing> FindLevelCrossing(const TBlockState& state, long double dt,
                                           long double level, int32_t& k);

// The first two upward crossings of the last sample's value (times halfway
// between the bracketing samples) and the heights above it of the first two
// local maxima; a later crossing or maximum replaces the second until all four
// are there.
struct TOscillation {
  long double Tc1 = 0, Tc2 = 0, Mp1 = 0, Mp2 = 0;
};
bool ScanOscillation(const float* y, const float* t, int32_t n, TOscillation& o);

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

// The value a fraction f of the way from a to b, for the table lookups.
inline long double Interpolate(long double a, long double b, long double f) {
  return a + f * (b - a);
}

// The rising rows of the Tu/Tg table around the ratio r = Tg/Tu (first pair of
// neighbours with X[k] <= r <= X[k+1]); false when no pair encloses r.
bool LookupTuTg(long double r, long double& a, long double& b);

// The rows of the Thal-Larsen table around the shape ratio x (first pair with
// X[k] >= x >= X[k+1]); false when no pair encloses x.
bool LookupThalLarsen(long double x, long double& mue, long double& p, long double& q);

}  // namespace velmora
