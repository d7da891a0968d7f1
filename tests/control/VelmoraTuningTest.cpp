#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "control/VelmoraTuning.h"

namespace velmora::test {
namespace {

using enum TTuningRule;
using enum TControllerType;

TPlant Fopdt(double K, double T, double L) {
  return *LagPlant(K, {T}, L);
}

struct TExpected {
  TTuningRule Rule;
  TControllerType Type;
  double Kp, Tn, Tv;  // 0 where the type has none
};

struct TModelCase {
  const char* Name;
  double K, T, L;
  std::vector<TExpected> Rows;
};

// By hand from the rules, a = K L / T and Kp = c / a for ZN and CHR.
const std::vector<TModelCase> kModels = {
    {"L/T small: K 2, T 10, L 0.5 (a = 0.1)",
     2,
     10,
     0.5,
     {{kZieglerNichols, kP, 10, 0, 0},
      {kZieglerNichols, kPI, 9, 1.665, 0},
      {kZieglerNichols, kPID, 12, 1, 0.25},
      {kChrSetpoint0, kP, 3, 0, 0},
      {kChrSetpoint0, kPI, 3.5, 12, 0},
      {kChrSetpoint0, kPID, 6, 10, 0.25},
      {kChrSetpoint20, kP, 7, 0, 0},
      {kChrSetpoint20, kPI, 6, 10, 0},
      {kChrSetpoint20, kPID, 9.5, 13.5, 0.235},
      {kChrLoad0, kP, 3, 0, 0},
      {kChrLoad0, kPI, 6, 2, 0},
      {kChrLoad0, kPID, 9.5, 1.2, 0.21},
      {kChrLoad20, kP, 7, 0, 0},
      {kChrLoad20, kPI, 7, 1.15, 0},
      {kChrLoad20, kPID, 12, 1, 0.21},
      // tc = L: Kp = 10 / (2 * 1), Tn = min(10, 4)
      {kSimc, kPI, 5, 4, 0},
      // K Kp = 0.15 + (0.35 - 5/110.25) 20; Tn = 0.175 + 650/(100 + 60 + 1.75)
      {kAmigo, kPI, 3.121485261, 4.193547141, 0},
      // K Kp = 0.2 + 9; Tn = 8.2 * 0.5 / 1.5; Tv = 2.5 / 10.15
      {kAmigo, kPID, 4.6, 2.733333333, 0.2463054187}}},
    {"L/T medium: K 1, T 4, L 2 (a = 0.5)",
     1,
     4,
     2,
     {{kZieglerNichols, kP, 2, 0, 0},
      {kZieglerNichols, kPI, 1.8, 6.66, 0},
      {kZieglerNichols, kPID, 2.4, 4, 1},
      {kChrSetpoint0, kP, 0.6, 0, 0},
      {kChrSetpoint0, kPI, 0.7, 4.8, 0},
      {kChrSetpoint0, kPID, 1.2, 4, 1},
      {kChrSetpoint20, kP, 1.4, 0, 0},
      {kChrSetpoint20, kPI, 1.2, 4, 0},
      {kChrSetpoint20, kPID, 1.9, 5.4, 0.94},
      {kChrLoad0, kP, 0.6, 0, 0},
      {kChrLoad0, kPI, 1.2, 8, 0},
      {kChrLoad0, kPID, 1.9, 4.8, 0.84},
      {kChrLoad20, kP, 1.4, 0, 0},
      {kChrLoad20, kPI, 1.4, 4.6, 0},
      {kChrLoad20, kPID, 2.4, 4, 0.84},
      {kSimc, kPI, 1, 4, 0},
      // K Kp = 0.15 + (0.35 - 8/36) 2; Tn = 0.7 + 416/(16 + 96 + 28)
      {kAmigo, kPI, 0.4055555556, 3.671428571, 0},
      // K Kp = 0.2 + 0.9; Tn = 4 * 2 / 2.4; Tv = 4 / 4.6
      {kAmigo, kPID, 1.1, 3.333333333, 0.8695652174}}},
    {"L/T large: K 0.5, T 1, L 5 (a = 2.5)",
     0.5,
     1,
     5,
     {{kZieglerNichols, kP, 0.4, 0, 0},
      {kZieglerNichols, kPI, 0.36, 16.65, 0},
      {kZieglerNichols, kPID, 0.48, 10, 2.5},
      {kChrSetpoint0, kP, 0.12, 0, 0},
      {kChrSetpoint0, kPI, 0.14, 1.2, 0},
      {kChrSetpoint0, kPID, 0.24, 1, 2.5},
      {kChrSetpoint20, kP, 0.28, 0, 0},
      {kChrSetpoint20, kPI, 0.24, 1, 0},
      {kChrSetpoint20, kPID, 0.38, 1.35, 2.35},
      {kChrLoad0, kP, 0.12, 0, 0},
      {kChrLoad0, kPI, 0.24, 20, 0},
      {kChrLoad0, kPID, 0.38, 12, 2.1},
      {kChrLoad20, kP, 0.28, 0, 0},
      {kChrLoad20, kPI, 0.28, 11.5, 0},
      {kChrLoad20, kPID, 0.48, 10, 2.1},
      // Kp = 1 / (0.5 * 10), Tn = min(1, 40)
      {kSimc, kPI, 0.2, 1, 0},
      // K Kp = 0.15 + (0.35 - 5/36) / 5; Tn = 1.75 + 65/(1 + 60 + 175)
      {kAmigo, kPI, 0.3844444444, 2.025423729, 0},
      // K Kp = 0.2 + 0.09; Tn = 2.8 * 5 / 5.1; Tv = 2.5 / 2.5
      {kAmigo, kPID, 0.58, 2.745098039, 1}}},
};

void ExpectNear(double actual, double expected, const char* what) {
  EXPECT_NEAR(actual, expected, 1e-9 * std::max(1.0, std::abs(expected))) << what;
}

TEST(TuningRules, EveryRuleOnThreeModelsMatchesTheHandComputedSettings) {
  for (const TModelCase& m : kModels) {
    SCOPED_TRACE(m.Name);
    // Every row of the controller table but SIMC's PID, which needs a second lag.
    ASSERT_EQ(m.Rows.size(), TuningRows().size() - 1);
    for (size_t i = 0; i < m.Rows.size(); ++i) {
      const TExpected& e = m.Rows[i];
      SCOPED_TRACE(std::string(RuleName(e.Rule)) + " " + ControllerTypeName(e.Type));
      const TTuningRow& row = TuningRows()[i < 16 ? i : i + 1];
      EXPECT_EQ(row.Rule, e.Rule);
      EXPECT_EQ(row.Type, e.Type);
      const TTuning t = Tune(e.Rule, e.Type, Fopdt(m.K, m.T, m.L));
      ASSERT_TRUE(t.Controller) << t.Refusal;
      EXPECT_EQ(t.Controller->Type, e.Type);
      ExpectNear(t.Controller->Kp, e.Kp, "Kp");
      ExpectNear(t.Controller->Tn, e.Tn, "Tn");
      ExpectNear(t.Controller->Tv, e.Tv, "Tv");
      EXPECT_EQ(t.Model.FirstOrder.K, m.K);
      EXPECT_EQ(t.Model.FirstOrder.T, m.T);
      EXPECT_EQ(t.Model.FirstOrder.L, m.L);
    }
  }
}

TEST(TuningRules, SimcTakesTheUsersTauC) {
  // tc = 3 on K 1, T 4, L 2: Kp = 4 / 5, Tn = min(4, 20).
  const TTuning t = Tune(kSimc, kPI, Fopdt(1, 4, 2), 3.0);
  ASSERT_TRUE(t.Controller) << t.Refusal;
  ExpectNear(t.Controller->Kp, 0.8, "Kp");
  ExpectNear(t.Controller->Tn, 4, "Tn");
  // A user's tc makes a plant without dead time tunable: Kp = 4 / 0.5, Tn = min(4, 2).
  const TTuning fast = Tune(kSimc, kPI, Fopdt(1, 4, 0), 0.5);
  ASSERT_TRUE(fast.Controller) << fast.Refusal;
  ExpectNear(fast.Controller->Kp, 8, "Kp");
  ExpectNear(fast.Controller->Tn, 2, "Tn");
}

TEST(TuningRules, SimcPidUsesTheSecondLagInSeriesFormConvertedToTheIdealForm) {
  // Lags 5, 2, 1 and L 0.5 keep T1 = 5, T2 = 2 + 1/2, L = 0.5 + 1/2 = 1; tc = 1:
  // Kc = 5/2, Ti = min(5, 8), Td = 2.5; Kp = Kc (1 + Td/Ti), Tn = Ti + Td, Tv = Ti Td/(Ti + Td).
  const TTuning t = Tune(kSimc, kPID, *LagPlant(1, {5, 2, 1}, 0.5));
  ASSERT_TRUE(t.Controller) << t.Refusal;
  ExpectNear(t.Controller->Kp, 3.75, "Kp");
  ExpectNear(t.Controller->Tn, 7.5, "Tn");
  ExpectNear(t.Controller->Tv, 12.5 / 7.5, "Tv");
  ASSERT_TRUE(t.Model.SecondOrder);
  EXPECT_EQ(t.Model.SecondOrder->T2, 2.5);
}

TEST(TuningRules, SimcWithoutSelfRegulation) {
  // KI 0.2, lag 2, L 1. PI on KI, L = 1 + 2/2 = 2, tc = 2: Kp = 1/(0.2 * 4), Tn = 16.
  const TPlant plant = *IntegratingPlant(0.2, {2}, 1);
  const TTuning pi = Tune(kSimc, kPI, plant);
  ASSERT_TRUE(pi.Controller) << pi.Refusal;
  ExpectNear(pi.Controller->Kp, 1.25, "Kp");
  ExpectNear(pi.Controller->Tn, 16, "Tn");
  // PID with Td = the lag, L = 1, tc = 1: Kc = 1/(0.2 * 2), Ti = 8, Td = 2.
  const TTuning pid = Tune(kSimc, kPID, plant);
  ASSERT_TRUE(pid.Controller) << pid.Refusal;
  ExpectNear(pid.Controller->Kp, 2.5 * 1.25, "Kp");
  ExpectNear(pid.Controller->Tn, 10, "Tn");
  ExpectNear(pid.Controller->Tv, 1.6, "Tv");
}

TEST(TuningRules, WithoutSelfRegulationTheRulesForIntegratingPlants) {
  // KI 0.25, lag 2, L 1: the rules read L = 1 + 2/2 = 2, a = KI L = 0.5.
  const TPlant plant = *IntegratingPlant(0.25, {2}, 1);
  const std::vector<TExpected> rows = {
      {kZieglerNichols, kP, 2, 0, 0},
      {kZieglerNichols, kPI, 1.8, 6.66, 0},
      {kZieglerNichols, kPID, 2.4, 4, 1},
      {kChrLoad0, kPI, 1.2, 8, 0},
      {kChrLoad0, kPID, 1.9, 4.8, 0.84},
      {kChrLoad20, kPI, 1.4, 4.6, 0},
      {kChrLoad20, kPID, 2.4, 4, 0.84},
      // tc = L = 2: Kp = 1/(0.25 * 4), Tn = 16.
      {kSimc, kPI, 1, 16, 0},
      // Astroem-Haegglund 2004: 0.35/a, 13.4 L.
      {kAmigo, kPI, 0.7, 26.8, 0},
  };
  for (const TExpected& e : rows) {
    SCOPED_TRACE(std::string(RuleName(e.Rule)) + " " + ControllerTypeName(e.Type));
    const TTuning t = Tune(e.Rule, e.Type, plant);
    ASSERT_TRUE(t.Controller) << t.Refusal;
    ExpectNear(t.Controller->Kp, e.Kp, "Kp");
    ExpectNear(t.Controller->Tn, e.Tn, "Tn");
    ExpectNear(t.Controller->Tv, e.Tv, "Tv");
    EXPECT_TRUE(t.Model.FirstOrder.Integrating);
    EXPECT_EQ(t.Model.FirstOrder.L, 2);
  }
}

TEST(TuningRules, PurposeAndDesignOvershootOfEachRule) {
  EXPECT_STREQ(RulePurpose(kChrSetpoint20), "setpoint");
  EXPECT_STREQ(RulePurpose(kChrLoad20), "disturbance");
  EXPECT_EQ(RuleOvershootDesign(kChrLoad20), 20);
  EXPECT_EQ(RuleOvershootDesign(kChrSetpoint0), 0);
  EXPECT_FALSE(RuleOvershootDesign(kSimc));
  // SIMC reports the tc it used: L by default, the user's otherwise.
  EXPECT_EQ(Tune(kSimc, kPI, Fopdt(1, 4, 2)).TauC, 2);
  EXPECT_EQ(Tune(kSimc, kPI, Fopdt(1, 4, 2), 3.0).TauC, 3);
  EXPECT_FALSE(Tune(kAmigo, kPI, Fopdt(1, 4, 2)).TauC);
}

TEST(TuningRules, AmigoAcceptsAPureDeadTime) {
  // T = 0: K Kp = 0.15, Tn = 0.35 L; the PID has no derivative part left.
  const TTuning pi = Tune(kAmigo, kPI, Fopdt(2, 0, 4));
  ASSERT_TRUE(pi.Controller) << pi.Refusal;
  ExpectNear(pi.Controller->Kp, 0.075, "Kp");
  ExpectNear(pi.Controller->Tn, 1.4, "Tn");
  const TTuning pid = Tune(kAmigo, kPID, Fopdt(2, 0, 4));
  ASSERT_TRUE(pid.Controller) << pid.Refusal;
  ExpectNear(pid.Controller->Tv, 0, "Tv");
}

struct TRefusalCase {
  const char* Name;
  TTuningRule Rule;
  TControllerType Type;
  TPlant Plant;
  std::optional<double> TauC;
  const char* Reason;
};

TPlant Integrating() {
  return *IntegratingPlant(0.5, {}, 1);
}

constexpr const char* kNotIntegrating = "für Strecken ohne Ausgleich nicht definiert";

TEST(TuningRules, RefusalsNameTheirReason) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  TPlant unknown = Fopdt(1, 4, 2);
  unknown.FirstOrder.L = nan;
  TPlant negativeLag = Fopdt(1, 4, 2);
  negativeLag.FirstOrder.T = -1;
  const std::vector<TRefusalCase> cases = {
      {"ZN, no dead time", kZieglerNichols, kPI, Fopdt(1, 4, 0), {}, "Totzeit 0"},
      {"CHR, no dead time", kChrLoad20, kPID, Fopdt(1, 4, 0), {}, "Totzeit 0"},
      {"AMIGO, no dead time", kAmigo, kPI, Fopdt(1, 4, 0), {}, "Totzeit 0"},
      {"SIMC, no dead time and tc = L", kSimc, kPI, Fopdt(1, 4, 0), {}, "Totzeit 0"},
      {"SIMC PID, no dead time", kSimc, kPID, *LagPlant(1, {4, 1}, 0), {}, "Totzeit 0"},
      {"CHR-F, no self-regulation", kChrSetpoint0, kPI, Integrating(), {}, kNotIntegrating},
      {"CHR-S P, no self-regulation", kChrLoad20, kP, Integrating(), {}, kNotIntegrating},
      {"AMIGO PID, no self-regulation", kAmigo, kPID, Integrating(), {}, kNotIntegrating},
      {"ZN, no self-regulation, no dead time",
       kZieglerNichols,
       kPI,
       *IntegratingPlant(0.5, {}, 0),
       {},
       "Totzeit 0"},
      {"ZN, gain 0", kZieglerNichols, kPID, Fopdt(0, 4, 2), {}, "Verstärkung ≤ 0"},
      {"CHR, negative gain", kChrSetpoint20, kP, Fopdt(-1, 4, 2), {}, "Verstärkung ≤ 0"},
      {"SIMC, negative gain", kSimc, kPI, Fopdt(-1, 4, 2), {}, "Verstärkung ≤ 0"},
      {"SIMC, negative KI", kSimc, kPI, *IntegratingPlant(-1, {}, 1), {}, "Verstärkung ≤ 0"},
      {"AMIGO, negative gain", kAmigo, kPI, Fopdt(-1, 4, 2), {}, "Verstärkung ≤ 0"},
      {"ZN, pure dead time", kZieglerNichols, kPI, Fopdt(1, 0, 2), {}, "Zeitkonstante 0"},
      {"SIMC, pure dead time", kSimc, kPI, Fopdt(1, 0, 2), {}, "Zeitkonstante 0"},
      {"SIMC PID, one lag", kSimc, kPID, Fopdt(1, 4, 2), {}, "keine zweite Verzögerung"},
      {"SIMC, negative tc", kSimc, kPI, Fopdt(1, 4, 2), -1.0, "τc ungültig"},
      {"SIMC, tc not a number", kSimc, kPI, Fopdt(1, 4, 2), nan, "τc ungültig"},
      {"no P by SIMC", kSimc, kP, Fopdt(1, 4, 2), {}, "Reglertyp nicht definiert"},
      {"no P by AMIGO", kAmigo, kP, Fopdt(1, 4, 2), {}, "Reglertyp nicht definiert"},
      {"dead time not a number", kChrLoad0, kPI, unknown, {}, "Modell ungültig"},
      {"negative lag", kAmigo, kPI, negativeLag, {}, "Modell ungültig"},
      {"Kp beyond double",
       kZieglerNichols,
       kP,
       Fopdt(1e-300, 1e300, 1e-300),
       {},
       "Einstellwert nicht darstellbar"},
  };
  for (const TRefusalCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TTuning t = Tune(c.Rule, c.Type, c.Plant, c.TauC);
    EXPECT_FALSE(t.Controller);
    EXPECT_EQ(t.Refusal, std::string("Regel nicht anwendbar: ") + c.Reason);
  }
}

TEST(TuningRules, NoSettingIsEverInfiniteOrNotANumber) {
  const std::vector<double> values = {0, 1e-310, 1e-200, 1e-8, 1, 1e8, 1e200, 1e308};
  for (double K : values)
    for (double T : values)
      for (double L : values)
        for (const TTuningRow& row : TuningRows()) {
          const TTuning t = Tune(row.Rule, row.Type, Fopdt(K, T, L));
          if (!t.Controller) {
            EXPECT_FALSE(t.Refusal.empty());
            continue;
          }
          const TController& c = *t.Controller;
          EXPECT_TRUE(std::isfinite(c.Kp) && std::isfinite(c.Tn) && std::isfinite(c.Tv))
              << RuleName(row.Rule) << " K " << K << " T " << T << " L " << L;
          EXPECT_GT(c.Kp, 0);
        }
}

}  // namespace
}  // namespace velmora::test
