// P-Tn approximation: n equal first-order lags in series, with order and time
// constant taken from the times at 10 %, 50 % and 90 % of the final value.
#include <array>
#include <cmath>
#include <limits>
#include <optional>

#include "identification/VelmoraFrame.h"
#include "identification/VelmoraIdent.h"
#include "identification/VelmoraMethodTools.h"
#include "identification/VelmoraMethods.h"

namespace velmora {

namespace {

// Indexed by the order n = 1 ... 10: t10/t90, and T/t10, T/t50, T/t90 of the
// normalised P-Tn step response.
constexpr std::array<long double, 10> kPTnRatioTable = {0.046L, 0.137L, 0.207L, 0.261L, 0.304L,
                                                        0.34L,  0.37L,  0.396L, 0.418L, 0.438L};
constexpr std::array<long double, 10> kPTnFactor10 = {9.491L, 1.88L,  0.907L, 0.573L, 0.411L,
                                                      0.317L, 0.257L, 0.215L, 0.184L, 0.161L};
constexpr std::array<long double, 10> kPTnFactor50 = {1.443L, 0.596L, 0.374L, 0.272L, 0.214L,
                                                      0.176L, 0.15L,  0.13L,  0.115L, 0.103L};
constexpr std::array<long double, 10> kPTnFactor90 = {0.434L, 0.257L, 0.188L, 0.15L,  0.125L,
                                                      0.108L, 0.095L, 0.085L, 0.077L, 0.07L};

// The order whose ratio t10/t90 lies closest to r; the lower order on a tie.
int32_t ClosestOrder(long double r) {
  int32_t order = 0;
  long double best = 100000;
  for (int32_t k = 1; k <= static_cast<int32_t>(kPTnRatioTable.size()); ++k) {
    const long double difference = std::fabs(kPTnRatioTable[k - 1] - r);
    if (difference < best) {
      best = difference;
      order = k;
    }
  }
  return order;
}

}  // namespace

int32_t Factorial(int32_t n) {
  int32_t result = 1;
  for (int32_t k = 2; k <= n; ++k) result *= k;
  return result;
}

int CalcPTn(TBlockState& state) {
  const int check = CheckCommonPreconditions(state, state.Type1RB);
  if (check != kResultOk) return check;
  const int32_t n = state.FNormTime.Count();
  const long double dt = StepWidth(state);
  TBusyCursor busy;

  const long double yInf = FinalValue(state.FNormOutput.Data(), n);
  std::array<long double, 3> times{};
  int32_t next = 1;
  const std::array<long double, 3> fractions = {0.1L, 0.5L, 0.9L};
  for (size_t level = 0; level < times.size(); ++level) {
    const auto crossing = FindLevelCrossing(state, dt, fractions[level] * yInf, next);
    if (!crossing) {
      state.nEdit.SetValue(0);
      return kResultTooFewValues;
    }
    // Both samples on the level leave the crossing time without a value.
    if (crossing->Flat) return kPTnNumericalFault;
    times[level] = crossing->Time;
  }

  const long double t10 = times[0], t50 = times[1], t90 = times[2];
  // Only a recording whose time does not advance can leave these without a value.
  const int32_t order = t90 != 0 ? ClosestOrder(t10 / t90) : 0;
  if (order == 0) return kPTnNumericalFault;
  state.T10Edit.SetValue(t10);
  state.T50Edit.SetValue(t50);
  state.T90Edit.SetValue(t90);
  state.nEdit.SetValue(order);
  const size_t k = order - 1;
  state.TaEdit.SetValue((t10 * kPTnFactor10[k] + t50 * kPTnFactor50[k] + t90 * kPTnFactor90[k]) /
                        3);
  return kResultOk;
}

void PTnModel(TBlockState& state) {
  const long double k = PlantGain(state);
  const long double tau = state.TaEdit.GetValue();
  const int32_t order = state.nEdit.GetValue();
  if (BuildModelCurve(state, TPTnModel{k, tau, order}))
    FinishModelCommand(state, state.FQSPTnEdit, state.MeanErrorPTnEdit);
}

void Button15Click(TBlockState& state) {
  RunMethod(MethodOf(CalcPTn), state);
}

}  // namespace velmora
