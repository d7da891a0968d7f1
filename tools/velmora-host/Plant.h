// The host's own plant: a chain of linear elements with gain and dead time,
// simulated exactly (zero-order-hold discretisation) on the host's time grid.
// None of this is the block's code, so a run checks the block against an
// independent simulation.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace velmora::host {

// K·G1(s)·G2(s)·…·e^(−Tt·s), the elements in series:
//   time constants T:   1 / (1 + T·s) each (0 means no element)
//   integral time Ti:   1 / (Ti·s)
//   oscillating part:   w0² / (s² + 2·D·w0·s + w0²)
struct TPlantParameters {
  long double Gain = 1;
  std::vector<long double> TimeConstants;
  long double IntegralTime = 0;  // 0: no integrator
  long double W0 = 0;            // 0: no oscillating part
  long double Damping = 0;
  long double DeadTime = 0;
};

class EPlantError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// Parses "K=2,T=1,1.5,2,Tt=0.5": comma-separated keys K, T, Ti, w0, D and Tt;
// numbers without a key add further time constants after T. Throws EPlantError.
TPlantParameters ParsePlant(std::string_view text);

// Parses one number in the C locale; the whole text must be a finite number.
bool ParseNumber(std::string_view text, long double& value);

// The plant's states x' = A·x + B·u, y = C·x + D·u (u is the delayed input).
class TPlant {
 public:
  explicit TPlant(const TPlantParameters& parameters);

  // Output for the current state and the input u acting now.
  long double Output(long double u) const;
  // Advances the state over h seconds with u held constant.
  void Advance(long double h, long double u);
  std::size_t Order() const { return FOrder; }

 private:
  struct TDiscrete {
    long double Step = -1;
    std::vector<long double> Phi, Gamma;
  };
  const TDiscrete& Discretise(long double h);

  std::size_t FOrder = 0;
  std::vector<long double> FA, FB, FC;  // row-major A, column B, row C
  long double FD = 0;
  std::vector<long double> FState;
  TDiscrete FCached, FScratch;
};

}  // namespace velmora::host
