#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "control/VelmoraControllers.h"

namespace velmora::test {
namespace {

TEST(Controllers, EveryRuleAndTypeOnceInTableOrder) {
  const auto rows = TuneControllers(*LagPlant(1.6, {6, 2.5}, 1.2));
  const auto json = ControllerJson(rows);
  std::vector<std::string> names;
  for (const TControllerJson& j : json) names.push_back(j.rule + " " + j.type);
  EXPECT_EQ(names,
            (std::vector<std::string>{
                "ZN P", "ZN PI", "ZN PID", "CHR-F0 P", "CHR-F0 PI", "CHR-F0 PID", "CHR-F20 P",
                "CHR-F20 PI", "CHR-F20 PID", "CHR-S0 P", "CHR-S0 PI", "CHR-S0 PID", "CHR-S20 P",
                "CHR-S20 PI", "CHR-S20 PID", "SIMC PI", "SIMC PID", "AMIGO PI", "AMIGO PID"}));
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(names[i]);
    ASSERT_TRUE(rows[i].Tuning.Controller) << rows[i].Tuning.Refusal;
    ASSERT_TRUE(rows[i].Robustness && rows[i].Response);
    const TControllerJson& j = json[i];
    EXPECT_FALSE(j.error);
    EXPECT_EQ(j.Kp, rows[i].Tuning.Controller->Kp);
    EXPECT_EQ(j.Tn.has_value(), j.type != "P");
    EXPECT_EQ(j.Tv.has_value(), j.type == "PID");
    ASSERT_TRUE(j.closed_loop);
    EXPECT_EQ(j.closed_loop->stable, rows[i].Robustness->Stable);
    if (j.closed_loop->stable) {
      EXPECT_TRUE(j.closed_loop->Ms && j.closed_loop->overshoot && j.closed_loop->iae_load);
    } else {
      EXPECT_FALSE(j.closed_loop->Ms || j.closed_loop->overshoot || j.closed_loop->phase_margin);
    }
  }
}

TEST(Controllers, WorstMsIsTheLargestOverTheCornersOfTheBox) {
  // The corners built independently: K, both lags and L each 10 % up or down.
  const auto rows = TuneControllers(*LagPlant(1.6, {6, 2.5}, 1.2));
  for (const size_t i : {1u, 10u, 15u, 17u}) {
    const TControllerRow& row = rows[i];
    SCOPED_TRACE(std::string(RuleName(row.Rule)) + " " + ControllerTypeName(row.Type));
    double worst = 0;
    for (double fK : {0.9, 1.1})
      for (double fT : {0.9, 1.1})
        for (double fL : {0.9, 1.1}) {
          const TPlant corner = *LagPlant(1.6 * fK, {6 * fT, 2.5 * fT}, 1.2 * fL);
          const TRobustness r = AnalyseLoop(corner.Transfer, *row.Tuning.Controller);
          ASSERT_TRUE(r.Stable);
          worst = std::max(worst, r.Ms);
        }
    ASSERT_TRUE(row.MsWorst);
    EXPECT_NEAR(*row.MsWorst, worst, 1e-9 * worst);
    EXPECT_GE(*row.MsWorst, row.Robustness->Ms);
  }
  // A wider box, and a loop that a corner makes unstable.
  const TPlant plant = *LagPlant(1, {1}, 0.5);
  const TController zn =
      *Tune(TTuningRule::kZieglerNichols, TControllerType::kPID, plant).Controller;
  EXPECT_FALSE(WorstCornerMs(plant.Transfer, zn, {0.9, 0.9, 0.9}));
  // Without self-regulation the box keeps KI: an integrator and a lag of 2 scaled by 1.1.
  const TPlantTransfer scaled = ScaledPlant(IntegratingPlant(0.5, {2}, 1)->Transfer, 1.2, 1.1, 0.9);
  EXPECT_EQ(scaled.Num, (std::vector<double>{0.6}));
  EXPECT_NEAR(scaled.Den[1], 1, 1e-15);
  EXPECT_NEAR(scaled.Den[2], 2.2, 1e-15);
  EXPECT_NEAR(scaled.DeadTime, 0.9, 1e-15);
}

TEST(Controllers, JsonSaysWhatTheRuleIsForAndTheActuatorsEffort) {
  const auto rows = TuneControllers(*LagPlant(1, {1}, 0.5));
  const auto json = ControllerJson(rows);
  EXPECT_EQ(json[12].purpose, "disturbance");  // CHR-S20 P
  EXPECT_EQ(json[12].overshoot_design, 20);
  EXPECT_EQ(json[4].purpose, "setpoint");  // CHR-F0 PI
  EXPECT_EQ(json[4].overshoot_design, 0);
  EXPECT_FALSE(json[15].overshoot_design);
  EXPECT_EQ(json[15].tau_c, 0.5);
  EXPECT_FALSE(json[17].tau_c);
  const TClosedLoopJson& simc = *json[15].closed_loop;
  EXPECT_EQ(simc.u_peak, rows[15].Response->InputPeak);
  EXPECT_GE(*simc.u_tv, *simc.u_peak);
  EXPECT_NEAR(*simc.gain_margin_db, 20 * std::log10(*simc.gain_margin), 1e-12);
}

TEST(Controllers, ModelIsTheDescriptionTheRuleUsed) {
  const auto json = ControllerJson(TuneControllers(*LagPlant(1.6, {6, 2.5}, 1.2)));
  // First order by the half rule: T = 6 + 1.25, L = 1.2 + 1.25.
  EXPECT_EQ(json[0].model.K, 1.6);
  EXPECT_EQ(json[0].model.T, 7.25);
  EXPECT_EQ(json[0].model.L, 2.45);
  EXPECT_FALSE(json[0].model.KI || json[0].model.T2);
  // SIMC's PID read the second-order description.
  const TControllerModelJson& pid = json[16].model;
  EXPECT_EQ(pid.T, 6);
  EXPECT_EQ(pid.T2, 2.5);
  EXPECT_EQ(pid.L, 1.2);
}

TEST(Controllers, WithoutSelfRegulationTheRulesForIntegratingPlantsApply) {
  const auto json = ControllerJson(TuneControllers(*IntegratingPlant(0.2, {2}, 1)));
  for (const TControllerJson& j : json) {
    SCOPED_TRACE(j.rule + " " + j.type);
    EXPECT_EQ(j.model.KI, 0.2);
    EXPECT_FALSE(j.model.K || j.model.T);
    const bool applies = j.rule == "ZN" || j.rule == "SIMC" ||
                         (j.rule.starts_with("CHR-S") && j.type != "P") ||
                         (j.rule == "AMIGO" && j.type == "PI");
    if (applies) {
      EXPECT_FALSE(j.error);
      ASSERT_TRUE(j.closed_loop);
      EXPECT_TRUE(j.closed_loop->stable);
    } else {
      EXPECT_EQ(j.error, "Regel nicht anwendbar: für Strecken ohne Ausgleich nicht definiert");
      EXPECT_FALSE(j.Kp || j.Tn || j.Tv || j.closed_loop);
    }
  }
}

}  // namespace
}  // namespace velmora::test
