// Unit-step response of a linear transfer-function model with dead time on an
// equidistant grid.
//
// The transfer function becomes a state-space model in controllable canonical
// form, which is sampled exactly for the grid step; the difference equation is
// run and its output delayed by the dead time rounded to whole steps.
#pragma once

#include <array>
#include <cstdint>

#include "components/OrbList.h"
#include "simulation/OrbMatOp.h"

namespace orb {

// G(s) = (b0 + b1 s + ... + bm s^m) / (a0 + a1 s + ... + an s^n) * e^(-Tt s).
// Coefficients above the degrees are ignored.
struct TTransferModel {
  int32_t NumDegree = 0;     // m, 0 <= m <= n
  int32_t DenDegree = 0;     // n, the model order, 1 <= n <= 20; Den[n] != 0
  TVector Num;               // Num[k] belongs to s^k
  TVector Den;               // Den[k] belongs to s^k
  long double DeadTime = 0;  // Tt >= 0, in the time unit of the grid
};

// How a simulation ended. The lists and the overflow flag are untouched
// unless it ran (completed or overflow).
enum class TSimulResult {
  kCompleted,        // N samples in both lists
  kOverflow,         // stopped early at an output beyond +-1e15 or not a number
  kDeadTimeRefused,  // dead time above 200 steps; the caller tells the user
  // Degrees outside 0 <= m <= n, 1 <= n <= 20, Den[n] = 0, N < 2, a step that
  // is not positive and finite, or a dead time not >= 0: nothing done, no message.
  kInvalidModel,
};

// Longest dead time, in grid steps.
inline constexpr int32_t kMaxDelaySteps = 200;

// Fills time and output with the step response at t = 0, T, ..., (N-1) T where
// T = duration / (N - 1); overflow tells whether the run stopped early.
TSimulResult SimulateModel(const TTransferModel& model, int32_t n, TSingleList& time,
                           long double duration, TSingleList& output, bool& overflow);

// The message of kDeadTimeRefused (text 1189, a stop box), for the caller to show.
void ShowDeadTimeRefusal();

// Controllable canonical form x' = A x + B u, y = C x + D u of num/den.
void BuildStateSpace(int32_t n, int32_t m, const TVector& den, const TVector& num, TMatrix& a,
                     TVector& b, TVector& c, long double& d);

// Phi = e^(A T) and Psi = integral of e^(A tau) from 0 to T. A is balanced for
// the series and restored on return.
void CalcTransitionMatrices(TMatrix& a, int32_t n, long double step, long double tolerance,
                            int32_t termBound, TMatrix& phi, TMatrix& psi);

// Phi and Gamma = Psi B of the sampled model.
void DiscretizeModel(TMatrix& a, const TVector& b, int32_t n, long double step,
                     long double tolerance, int32_t termBound, TMatrix& phi, TVector& gamma);

// Advances the state x by one step under the input u; returns the output.
long double StepModel(const TMatrix& phi, const TVector& gamma, const TVector& c, long double d,
                      int32_t n, long double u, TVector& x);

// The undelayed outputs of the last steps of one simulation, as a ring.
template <typename T>
struct TDelayRing {
  std::array<T, kMaxDelaySteps> Values{};
  int32_t Head = 0;  // where the next output goes
};
using TDelayBuffer = TDelayRing<long double>;

// Whole steps of delay for the dead time Tt on the step T: 0 when Tt < T,
// else Tt / T to the nearest integer (halves to even), at most 200.
int32_t DelaySteps(long double step, long double deadTime);

// The output of DelaySteps(T, Tt) calls ago, 0 before the first; y itself
// when Tt < T.
long double DelayOutput(long double step, long double deadTime, long double y,
                        TDelayBuffer& buffer);

}  // namespace orb
