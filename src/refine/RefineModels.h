// The model structures of the identification methods, each with a continuous
// dead time: the closed-form unit-step response (times the gain), its
// derivatives with respect to every parameter, and the rational transfer
// function.
//
// Every response is 0 up to the dead time. For t > Tt it is smooth in all
// parameters, and the formulas stay exact when two lags coincide, so a
// least-squares solver may move freely across T1 = T2.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "simulation/VelmoraTransfer.h"

namespace velmora {

enum class TStructureKind : int32_t {
  kPT1Tt,   // K e^(-Tt s) / (1 + T1 s)
  kPT2Tt,   // K e^(-Tt s) / ((1 + T1 s)(1 + T2 s)), two real lags
  kPTnTt,   // K e^(-Tt s) / (1 + T s)^n, n fixed
  kPT3Tt,   // K e^(-Tt s) / ((1 + T1 s)(1 + T2 s)^2), a single and a double lag
  kPT2STt,  // K e^(-Tt s) / (1 + 2 D/w0 s + s^2/w0^2), 0 < D < 1
  kIT1Tt,   // KI e^(-Tt s) / (s (1 + T1 s)), without self-regulation
};

inline constexpr int32_t kMaxModelParams = 4;
inline constexpr int32_t kMaxLagOrder = 20;  // the largest n of P-Tn

// How a parameter is kept inside its bounds while it is fitted.
enum class TParamRole : int32_t {
  kGain,          // any value; the response is linear in it
  kTimeConstant,  // > 0
  kDamping,       // in (0, 1)
  kFrequency,     // > 0
  kDeadTime,      // in [0, window length]; always the last parameter
};

struct TStructureInfo {
  TStructureKind Kind;
  const char* Name;  // "P-T1-Tt", ...
  int32_t ParamCount;
  std::array<const char*, kMaxModelParams> ParamNames;
  std::array<TParamRole, kMaxModelParams> Roles;
};

const TStructureInfo& StructureInfo(TStructureKind kind);

// One model of a structure. Params follow StructureInfo(Kind).ParamNames.
struct TStepModel {
  TStructureKind Kind = TStructureKind::kPT1Tt;
  int32_t Order = 1;  // n of P-Tn (1 .. kMaxLagOrder); not fitted
  std::array<double, kMaxModelParams> Params{};

  int32_t ParamCount() const { return StructureInfo(Kind).ParamCount; }
  double& DeadTime() { return Params[ParamCount() - 1]; }
  double DeadTime() const { return Params[ParamCount() - 1]; }
};

// The response at time t; with grad, also dy/dParams[i] for every parameter
// (0 up to the dead time, where the derivative with respect to Tt is taken
// from the left). Parameters outside their bounds (a lag of 0, say) may give
// a value that is not a number.
double StepResponse(const TStepModel& model, double t, double* grad = nullptr);

// Time constants summed with their multiplicity (2 D / w0 for P-T2S): with the
// dead time, the mean delay of the response (for I-T1, where its asymptote
// meets zero).
double LagSum(const TStepModel& model);

// The model as num(s) / den(s) e^(-Tt s).
TPlantTransfer ToRational(const TStepModel& model);

}  // namespace velmora
