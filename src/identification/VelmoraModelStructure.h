// The model structures of the identification methods, each with a continuous
// dead time, and one model of a structure as its parameters: what a method's
// row says its model is, what the refinement fits and what the controllers are
// designed for.
#pragma once

#include <array>
#include <cstdint>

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

// What a parameter is, which sets the values it may take.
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

}  // namespace velmora
