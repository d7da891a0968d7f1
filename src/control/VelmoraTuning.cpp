#include "control/VelmoraTuning.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace velmora {

namespace {

using enum TTuningRule;
using enum TControllerType;

constexpr const char* kInvalidModel = "Regel nicht anwendbar: Modell ungültig";
constexpr const char* kIntegrating =
    "Regel nicht anwendbar: für Strecken ohne Ausgleich nicht definiert";
constexpr const char* kGain = "Regel nicht anwendbar: Verstärkung ≤ 0";
constexpr const char* kDeadTime = "Regel nicht anwendbar: Totzeit 0";
constexpr const char* kLag = "Regel nicht anwendbar: Zeitkonstante 0";
constexpr const char* kNoSecondLag = "Regel nicht anwendbar: keine zweite Verzögerung";
constexpr const char* kTauC = "Regel nicht anwendbar: τc ungültig";
constexpr const char* kNoSuchType = "Regel nicht anwendbar: Reglertyp nicht definiert";
constexpr const char* kOutOfRange = "Regel nicht anwendbar: Einstellwert nicht darstellbar";

// The rules of Ziegler-Nichols, Chien-Hrones-Reswick and AMIGO's PI for plants
// without self-regulation share one form: Kp = C T/(K L), Tn = TnT T + TnL L,
// Tv = TvL L. Without self-regulation T/K becomes 1/KI (a = KI L), where the
// rule defines it.
struct TRatio {
  double C, TnT, TnL, TvL;
};

enum class TForm { kRatioForm, kSimcForm, kAmigoForm };

// One row of the controller table: its rule, type and form, the ratio form's
// coefficients (for AMIGO those for plants without self-regulation), and
// whether the rule is defined for plants without self-regulation.
struct TRuleRow {
  TTuningRow Row;
  TForm Form;
  TRatio Ratio;
  bool ForIntegrating;
};

constexpr TRatio kNone{0, 0, 0, 0};
using enum TForm;

constexpr std::array kRules{
    TRuleRow{{kZieglerNichols, kP}, kRatioForm, {1.0, 0, 0, 0}, true},
    TRuleRow{{kZieglerNichols, kPI}, kRatioForm, {0.9, 0, 3.33, 0}, true},
    TRuleRow{{kZieglerNichols, kPID}, kRatioForm, {1.2, 0, 2, 0.5}, true},
    TRuleRow{{kChrSetpoint0, kP}, kRatioForm, {0.3, 0, 0, 0}, false},
    TRuleRow{{kChrSetpoint0, kPI}, kRatioForm, {0.35, 1.2, 0, 0}, false},
    TRuleRow{{kChrSetpoint0, kPID}, kRatioForm, {0.6, 1, 0, 0.5}, false},
    TRuleRow{{kChrSetpoint20, kP}, kRatioForm, {0.7, 0, 0, 0}, false},
    TRuleRow{{kChrSetpoint20, kPI}, kRatioForm, {0.6, 1, 0, 0}, false},
    TRuleRow{{kChrSetpoint20, kPID}, kRatioForm, {0.95, 1.35, 0, 0.47}, false},
    TRuleRow{{kChrLoad0, kP}, kRatioForm, {0.3, 0, 0, 0}, false},
    TRuleRow{{kChrLoad0, kPI}, kRatioForm, {0.6, 0, 4, 0}, true},
    TRuleRow{{kChrLoad0, kPID}, kRatioForm, {0.95, 0, 2.4, 0.42}, true},
    TRuleRow{{kChrLoad20, kP}, kRatioForm, {0.7, 0, 0, 0}, false},
    TRuleRow{{kChrLoad20, kPI}, kRatioForm, {0.7, 0, 2.3, 0}, true},
    TRuleRow{{kChrLoad20, kPID}, kRatioForm, {1.2, 0, 2, 0.42}, true},
    TRuleRow{{kSimc, kPI}, kSimcForm, kNone, true},
    TRuleRow{{kSimc, kPID}, kSimcForm, kNone, true},
    // Astroem-Haegglund 2004 without self-regulation: Kp = 0.35/a, Tn = 13.4 L.
    TRuleRow{{kAmigo, kPI}, kAmigoForm, {0.35, 0, 13.4, 0}, true},
    TRuleRow{{kAmigo, kPID}, kAmigoForm, kNone, false},
};

constexpr auto kRows = [] {
  std::array<TTuningRow, kRules.size()> rows{};
  for (size_t i = 0; i < kRules.size(); ++i) rows[i] = kRules[i].Row;
  return rows;
}();

struct TRuleInfo {
  const char* Name;
  const char* Purpose;
  std::optional<int> OvershootDesign;
};

// By TTuningRule. Ziegler-Nichols aims at a quarter decay of a load
// disturbance, AMIGO at load rejection within an Ms bound, SIMC at a setpoint
// response of time constant tc.
constexpr std::array<TRuleInfo, 7> kRuleInfo{{
    {"ZN", "disturbance", std::nullopt},
    {"CHR-F0", "setpoint", 0},
    {"CHR-F20", "setpoint", 20},
    {"CHR-S0", "disturbance", 0},
    {"CHR-S20", "disturbance", 20},
    {"SIMC", "setpoint", std::nullopt},
    {"AMIGO", "disturbance", std::nullopt},
}};

const TRuleInfo& Info(TTuningRule rule) {
  return kRuleInfo[static_cast<size_t>(rule)];
}

bool Finite(std::initializer_list<double> values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// Why a first-order description does not suit a rule that divides by L;
// nullptr when it does. needsLag: the rule also divides by T (only with
// self-regulation).
const char* DescriptionRefusal(const TFirstOrder& m, bool needsLag) {
  if (!Finite({m.K, m.T, m.L}) || m.T < 0 || m.L < 0) return kInvalidModel;
  if (m.K <= 0) return kGain;
  if (m.L == 0) return kDeadTime;
  if (needsLag && !m.Integrating && m.T == 0) return kLag;
  return nullptr;
}

TTuning Refused(const char* reason, const TTuningModel& model) {
  return {std::nullopt, reason, model, std::nullopt};
}

// The setting if it is finite and usable, else the out-of-range refusal.
TTuning Checked(const TController& c, const TTuningModel& model) {
  const bool integral = c.Type != kP;
  if (!Finite({c.Kp, c.Tn, c.Tv}) || c.Kp <= 0 || (integral && c.Tn <= 0) || c.Tv < 0)
    return Refused(kOutOfRange, model);
  return {c, "", model, std::nullopt};
}

// With self-regulation Kp = C T/(K L); without, the rule's own coefficients
// with T/K replaced by 1/KI.
TTuning RatioRule(const TRuleRow& r, const TFirstOrder& m) {
  const TTuningModel model{m, std::nullopt};
  if (m.Integrating && !r.ForIntegrating) return Refused(kIntegrating, model);
  if (const char* why = DescriptionRefusal(m, r.Form == kRatioForm)) return Refused(why, model);
  const TRatio& q = r.Ratio;
  const double tOverK = m.Integrating ? 1 / m.K : m.T / m.K;
  const double t = m.Integrating ? 0 : m.T;
  return Checked({r.Row.Type, q.C * tOverK / m.L, q.TnT * t + q.TnL * m.L, q.TvL * m.L}, model);
}

TTuning Amigo(const TRuleRow& r, const TFirstOrder& m) {
  if (m.Integrating) return RatioRule(r, m);  // refuses the PID
  const TTuningModel model{m, std::nullopt};
  if (const char* why = DescriptionRefusal(m, false)) return Refused(why, model);
  const double K = m.K, T = m.T, L = m.L;
  if (r.Row.Type == kPI) {
    const double kKp = 0.15 + (0.35 - L * T / ((L + T) * (L + T))) * T / L;
    const double tn = 0.35 * L + 13 * L * T * T / (T * T + 12 * L * T + 7 * L * L);
    return Checked({kPI, kKp / K, tn, 0}, model);
  }
  const double tn = (0.4 * L + 0.8 * T) * L / (L + 0.1 * T);
  return Checked({kPID, (0.2 + 0.45 * T / L) / K, tn, 0.5 * L * T / (0.3 * L + T)}, model);
}

TTuning WithTauC(TTuning tuning, double tauC) {
  if (tuning.Controller) tuning.TauC = tauC;
  return tuning;
}

// SIMC's PI, and for plants without self-regulation its Kp = 1/(KI (tc + L)),
// Tn = 4 (tc + L).
TTuning SimcPI(const TFirstOrder& m, std::optional<double> givenTauC) {
  const TTuningModel model{m, std::nullopt};
  if (!Finite({m.K, m.T, m.L}) || m.T < 0 || m.L < 0) return Refused(kInvalidModel, model);
  if (m.K <= 0) return Refused(kGain, model);
  const double tauC = givenTauC.value_or(m.L);
  const double tl = tauC + m.L;
  if (tl == 0) return Refused(kDeadTime, model);
  if (m.Integrating) return WithTauC(Checked({kPI, 1 / (m.K * tl), 4 * tl, 0}, model), tauC);
  if (m.T == 0) return Refused(kLag, model);
  return WithTauC(Checked({kPI, m.T / (m.K * tl), std::min(m.T, 4 * tl), 0}, model), tauC);
}

// SIMC's PID in series form with Td = T2, turned into the ideal form:
// Kp = Kc (1 + Td/Ti), Tn = Ti + Td, Tv = Ti Td / (Ti + Td).
TTuning SimcPID(const TPlant& plant, std::optional<double> givenTauC) {
  if (!plant.SecondOrder) return Refused(kNoSecondLag, {plant.FirstOrder, std::nullopt});
  const TSecondOrder& m = *plant.SecondOrder;
  const TTuningModel model{plant.FirstOrder, m};
  if (!Finite({m.K, m.T1, m.T2, m.L}) || m.T1 < 0 || m.T2 < 0 || m.L < 0)
    return Refused(kInvalidModel, model);
  if (m.K <= 0) return Refused(kGain, model);
  const double tauC = givenTauC.value_or(m.L);
  const double tl = tauC + m.L;
  if (tl == 0) return Refused(kDeadTime, model);
  if (m.T2 == 0) return Refused(kNoSecondLag, model);
  if (!m.Integrating && m.T1 == 0) return Refused(kLag, model);
  const double kc = m.Integrating ? 1 / (m.K * tl) : m.T1 / (m.K * tl);
  const double ti = m.Integrating ? 4 * tl : std::min(m.T1, 4 * tl);
  const double td = m.T2;
  return WithTauC(Checked({kPID, kc * (1 + td / ti), ti + td, ti * td / (ti + td)}, model), tauC);
}

}  // namespace

std::span<const TTuningRow> TuningRows() {
  return kRows;
}

const char* RuleName(TTuningRule rule) {
  return Info(rule).Name;
}

const char* RulePurpose(TTuningRule rule) {
  return Info(rule).Purpose;
}

std::optional<int> RuleOvershootDesign(TTuningRule rule) {
  return Info(rule).OvershootDesign;
}

const char* ControllerTypeName(TControllerType type) {
  constexpr std::array kNames{"P", "PI", "PID"};
  return kNames[static_cast<size_t>(type)];
}

TTuning Tune(TTuningRule rule, TControllerType type, const TPlant& plant,
             std::optional<double> tauC) {
  const TFirstOrder& m = plant.FirstOrder;
  const auto row = std::find_if(kRules.begin(), kRules.end(), [&](const TRuleRow& r) {
    return r.Row.Rule == rule && r.Row.Type == type;
  });
  if (row == kRules.end()) return Refused(kNoSuchType, {m, std::nullopt});
  if (row->Form == kRatioForm) return RatioRule(*row, m);
  if (row->Form == kAmigoForm) return Amigo(*row, m);
  if (tauC && (!std::isfinite(*tauC) || *tauC < 0)) return Refused(kTauC, {m, std::nullopt});
  if (type == kPI) return SimcPI(m, tauC);
  return SimcPID(plant, tauC);
}

}  // namespace velmora
