#include "control/VelmoraTuning.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace velmora {

namespace {

using enum TTuningRule;
using enum TControllerType;

constexpr const char* kInvalidModel = "Regel nicht anwendbar: Modell ungültig";
constexpr const char* kIntegrating = "Regel nicht anwendbar: Strecke ohne Ausgleich";
constexpr const char* kGain = "Regel nicht anwendbar: Verstärkung ≤ 0";
constexpr const char* kDeadTime = "Regel nicht anwendbar: Totzeit 0";
constexpr const char* kLag = "Regel nicht anwendbar: Zeitkonstante 0";
constexpr const char* kNoSecondLag = "Regel nicht anwendbar: keine zweite Verzögerung";
constexpr const char* kTauC = "Regel nicht anwendbar: τc ungültig";
constexpr const char* kNoSuchType = "Regel nicht anwendbar: Reglertyp nicht definiert";
constexpr const char* kOutOfRange = "Regel nicht anwendbar: Einstellwert nicht darstellbar";

constexpr std::array kRows{
    TTuningRow{kZieglerNichols, kP},   TTuningRow{kZieglerNichols, kPI},
    TTuningRow{kZieglerNichols, kPID}, TTuningRow{kChrSetpoint0, kP},
    TTuningRow{kChrSetpoint0, kPI},    TTuningRow{kChrSetpoint0, kPID},
    TTuningRow{kChrSetpoint20, kP},    TTuningRow{kChrSetpoint20, kPI},
    TTuningRow{kChrSetpoint20, kPID},  TTuningRow{kChrLoad0, kP},
    TTuningRow{kChrLoad0, kPI},        TTuningRow{kChrLoad0, kPID},
    TTuningRow{kChrLoad20, kP},        TTuningRow{kChrLoad20, kPI},
    TTuningRow{kChrLoad20, kPID},      TTuningRow{kSimc, kPI},
    TTuningRow{kSimc, kPID},           TTuningRow{kAmigo, kPI},
    TTuningRow{kAmigo, kPID},
};

// Ziegler-Nichols and Chien-Hrones-Reswick share one form: Kp = c T/(K L),
// Tn = TnT T + TnL L, Tv = TvL L.
struct TRatioRule {
  TTuningRule Rule;
  TControllerType Type;
  double C, TnT, TnL, TvL;
};

constexpr std::array kRatioRules{
    TRatioRule{kZieglerNichols, kP, 1.0, 0, 0, 0},
    TRatioRule{kZieglerNichols, kPI, 0.9, 0, 3.33, 0},
    TRatioRule{kZieglerNichols, kPID, 1.2, 0, 2, 0.5},
    TRatioRule{kChrSetpoint0, kP, 0.3, 0, 0, 0},
    TRatioRule{kChrSetpoint0, kPI, 0.35, 1.2, 0, 0},
    TRatioRule{kChrSetpoint0, kPID, 0.6, 1, 0, 0.5},
    TRatioRule{kChrSetpoint20, kP, 0.7, 0, 0, 0},
    TRatioRule{kChrSetpoint20, kPI, 0.6, 1, 0, 0},
    TRatioRule{kChrSetpoint20, kPID, 0.95, 1.35, 0, 0.47},
    TRatioRule{kChrLoad0, kP, 0.3, 0, 0, 0},
    TRatioRule{kChrLoad0, kPI, 0.6, 0, 4, 0},
    TRatioRule{kChrLoad0, kPID, 0.95, 0, 2.4, 0.42},
    TRatioRule{kChrLoad20, kP, 0.7, 0, 0, 0},
    TRatioRule{kChrLoad20, kPI, 0.7, 0, 2.3, 0},
    TRatioRule{kChrLoad20, kPID, 1.2, 0, 2, 0.42},
};

bool Finite(std::initializer_list<double> values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// Why a first-order description does not suit a rule for self-regulating
// plants that divides by L; nullptr when it does.
const char* SelfRegulatingRefusal(const TFirstOrder& m, bool needsLag) {
  if (!Finite({m.K, m.T, m.L}) || m.T < 0 || m.L < 0) return kInvalidModel;
  if (m.Integrating) return kIntegrating;
  if (m.K <= 0) return kGain;
  if (m.L == 0) return kDeadTime;
  if (needsLag && m.T == 0) return kLag;
  return nullptr;
}

TTuning Refused(const char* reason, const TTuningModel& model) {
  return {std::nullopt, reason, model};
}

// The setting if it is finite and usable, else the out-of-range refusal.
TTuning Checked(const TController& c, const TTuningModel& model) {
  const bool integral = c.Type != kP;
  if (!Finite({c.Kp, c.Tn, c.Tv}) || c.Kp <= 0 || (integral && c.Tn <= 0) || c.Tv < 0)
    return Refused(kOutOfRange, model);
  return {c, "", model};
}

TTuning RatioRule(const TRatioRule& r, const TFirstOrder& m) {
  const TTuningModel model{m, std::nullopt};
  if (const char* why = SelfRegulatingRefusal(m, true)) return Refused(why, model);
  return Checked({r.Type, r.C * m.T / (m.K * m.L), r.TnT * m.T + r.TnL * m.L, r.TvL * m.L}, model);
}

TTuning Amigo(TControllerType type, const TFirstOrder& m) {
  const TTuningModel model{m, std::nullopt};
  if (const char* why = SelfRegulatingRefusal(m, false)) return Refused(why, model);
  const double K = m.K, T = m.T, L = m.L;
  if (type == kPI) {
    const double kKp = 0.15 + (0.35 - L * T / ((L + T) * (L + T))) * T / L;
    const double tn = 0.35 * L + 13 * L * T * T / (T * T + 12 * L * T + 7 * L * L);
    return Checked({kPI, kKp / K, tn, 0}, model);
  }
  const double tn = (0.4 * L + 0.8 * T) * L / (L + 0.1 * T);
  return Checked({kPID, (0.2 + 0.45 * T / L) / K, tn, 0.5 * L * T / (0.3 * L + T)}, model);
}

// SIMC's PI, and for plants without self-regulation its Kp = 1/(KI (tc + L)).
TTuning SimcPI(const TFirstOrder& m, double tauC) {
  const TTuningModel model{m, std::nullopt};
  if (!Finite({m.K, m.T, m.L}) || m.T < 0 || m.L < 0) return Refused(kInvalidModel, model);
  if (m.K <= 0) return Refused(kGain, model);
  const double tl = tauC + m.L;
  if (tl == 0) return Refused(kDeadTime, model);
  if (m.Integrating) return Checked({kPI, 1 / (m.K * tl), 4 * tl, 0}, model);
  if (m.T == 0) return Refused(kLag, model);
  return Checked({kPI, m.T / (m.K * tl), std::min(m.T, 4 * tl), 0}, model);
}

// SIMC's PID in series form with Td = T2, turned into the ideal form:
// Kp = Kc (1 + Td/Ti), Tn = Ti + Td, Tv = Ti Td / (Ti + Td).
TTuning SimcPID(const TPlant& plant, std::optional<double> tauC) {
  if (!plant.SecondOrder) return Refused(kNoSecondLag, {plant.FirstOrder, std::nullopt});
  const TSecondOrder& m = *plant.SecondOrder;
  const TTuningModel model{plant.FirstOrder, m};
  if (!Finite({m.K, m.T1, m.T2, m.L}) || m.T1 < 0 || m.T2 < 0 || m.L < 0)
    return Refused(kInvalidModel, model);
  if (m.K <= 0) return Refused(kGain, model);
  const double tl = tauC.value_or(m.L) + m.L;
  if (tl == 0) return Refused(kDeadTime, model);
  if (m.T2 == 0) return Refused(kNoSecondLag, model);
  if (!m.Integrating && m.T1 == 0) return Refused(kLag, model);
  const double kc = m.Integrating ? 1 / (m.K * tl) : m.T1 / (m.K * tl);
  const double ti = m.Integrating ? 4 * tl : std::min(m.T1, 4 * tl);
  const double td = m.T2;
  return Checked({kPID, kc * (1 + td / ti), ti + td, ti * td / (ti + td)}, model);
}

}  // namespace

std::span<const TTuningRow> TuningRows() {
  return kRows;
}

const char* RuleName(TTuningRule rule) {
  switch (rule) {
    case kZieglerNichols:
      return "ZN";
    case kChrSetpoint0:
      return "CHR-F0";
    case kChrSetpoint20:
      return "CHR-F20";
    case kChrLoad0:
      return "CHR-S0";
    case kChrLoad20:
      return "CHR-S20";
    case kSimc:
      return "SIMC";
    case kAmigo:
      return "AMIGO";
  }
  return "";
}

const char* ControllerTypeName(TControllerType type) {
  switch (type) {
    case kP:
      return "P";
    case kPI:
      return "PI";
    case kPID:
      return "PID";
  }
  return "";
}

TTuning Tune(TTuningRule rule, TControllerType type, const TPlant& plant,
             std::optional<double> tauC) {
  const TFirstOrder& m = plant.FirstOrder;
  for (const TRatioRule& r : kRatioRules)
    if (r.Rule == rule && r.Type == type) return RatioRule(r, m);
  const bool defined = (rule == kSimc || rule == kAmigo) && type != kP;
  if (!defined) return Refused(kNoSuchType, {m, std::nullopt});
  if (rule == kAmigo) return Amigo(type, m);
  if (tauC && (!std::isfinite(*tauC) || *tauC < 0)) return Refused(kTauC, {m, std::nullopt});
  if (type == kPI) return SimcPI(m, tauC.value_or(m.L));
  return SimcPID(plant, tauC);
}

}  // namespace velmora
