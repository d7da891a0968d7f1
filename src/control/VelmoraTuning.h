// Classic tuning rules on the low-order descriptions of a plant, giving an
// ideal (parallel) PID controller Kp (1 + 1/(Tn s) + Tv s).
//
// A rule that does not apply is refused with a short German reason; a setting
// that is returned is always finite.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "control/VelmoraPlant.h"

namespace velmora {

enum class TTuningRule {
  kZieglerNichols,  // step response
  kChrSetpoint0,    // Chien-Hrones-Reswick, setpoint, aperiodic
  kChrSetpoint20,   // ... setpoint, 20 % overshoot
  kChrLoad0,        // ... disturbance, aperiodic
  kChrLoad20,       // ... disturbance, 20 % overshoot
  kSimc,            // Skogestad 2003
  kAmigo,           // Astroem-Haegglund
};

enum class TControllerType { kP, kPI, kPID };

// Tn is used by PI and PID, Tv by PID only; unused ones are 0. A PID with
// Tv = 0 has no derivative part.
struct TController {
  TControllerType Type = TControllerType::kP;
  double Kp = 0;
  double Tn = 0;
  double Tv = 0;
};

// The plant description a rule read: the first-order one, or the second-order
// one for SIMC's PID.
struct TTuningModel {
  TFirstOrder FirstOrder;
  std::optional<TSecondOrder> SecondOrder;
};

struct TTuning {
  std::optional<TController> Controller;  // absent when refused
  std::string Refusal;                    // why, when refused
  TTuningModel Model;
  std::optional<double> TauC;  // SIMC's tc as used, given or taken from L
};

// One rule and controller type that the rules define, in the order of the
// controller table.
struct TTuningRow {
  TTuningRule Rule;
  TControllerType Type;
};
std::span<const TTuningRow> TuningRows();

// "ZN", "CHR-F0", "CHR-F20", "CHR-S0", "CHR-S20", "SIMC", "AMIGO".
const char* RuleName(TTuningRule rule);
// What the rule is designed for: "setpoint" or "disturbance" (CHR-F is the
// setpoint rule, "Führung"; CHR-S the disturbance rule, "Störung").
const char* RulePurpose(TTuningRule rule);
// The overshoot a rule is designed for, 0 or 20 (%); nothing where the rule
// has no such design goal.
std::optional<int> RuleOvershootDesign(TTuningRule rule);
// "P", "PI", "PID".
const char* ControllerTypeName(TControllerType type);

// The rule's setting for the plant. tauC is SIMC's closed-loop time constant;
// without it SIMC takes the dead time of the description it uses. Without
// self-regulation ZN, CHR-S, SIMC and AMIGO's PI apply, with the lag added to
// the dead time by the half rule (SIMC's PID keeps it as Td); the others are
// refused.
TTuning Tune(TTuningRule rule, TControllerType type, const TPlant& plant,
             std::optional<double> tauC = std::nullopt);

}  // namespace velmora
