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
  std::vector<std::string> names;
  for (const TControllerRow& row : rows)
    names.push_back(std::string(RuleName(row.Rule)) + " " + ControllerTypeName(row.Type));
  EXPECT_EQ(names,
            (std::vector<std::string>{
                "ZN P", "ZN PI", "ZN PID", "CHR-F0 P", "CHR-F0 PI", "CHR-F0 PID", "CHR-F20 P",
                "CHR-F20 PI", "CHR-F20 PID", "CHR-S0 P", "CHR-S0 PI", "CHR-S0 PID", "CHR-S20 P",
                "CHR-S20 PI", "CHR-S20 PID", "SIMC PI", "SIMC PID", "AMIGO PI", "AMIGO PID"}));
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(names[i]);
    ASSERT_TRUE(rows[i].Tuning.Controller) << rows[i].Tuning.Refusal;
    EXPECT_EQ(rows[i].Tuning.Controller->Type, rows[i].Type);
    EXPECT_TRUE(rows[i].Robustness && rows[i].Response);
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

TEST(Controllers, ModelIsTheDescriptionTheRuleUsed) {
  const auto rows = TuneControllers(*LagPlant(1.6, {6, 2.5}, 1.2));
  // First order by the half rule: T = 6 + 1.25, L = 1.2 + 1.25.
  const TFirstOrder& zn = rows[0].Tuning.Model.FirstOrder;
  EXPECT_EQ(zn.K, 1.6);
  EXPECT_EQ(zn.T, 7.25);
  EXPECT_EQ(zn.L, 2.45);
  EXPECT_FALSE(rows[0].Tuning.Model.SecondOrder);
  // SIMC's PID read the second-order description.
  ASSERT_TRUE(rows[16].Tuning.Model.SecondOrder);
  const TSecondOrder& pid = *rows[16].Tuning.Model.SecondOrder;
  EXPECT_EQ(pid.T1, 6);
  EXPECT_EQ(pid.T2, 2.5);
  EXPECT_EQ(pid.L, 1.2);
}

TEST(Controllers, WithoutSelfRegulationTheRulesForIntegratingPlantsApply) {
  for (const TControllerRow& row : TuneControllers(*IntegratingPlant(0.2, {2}, 1))) {
    const std::string name = std::string(RuleName(row.Rule)) + " " + ControllerTypeName(row.Type);
    SCOPED_TRACE(name);
    EXPECT_TRUE(row.Tuning.Model.FirstOrder.Integrating);
    EXPECT_EQ(row.Tuning.Model.FirstOrder.K, 0.2);
    const bool applies = name.starts_with("ZN") || name.starts_with("SIMC") ||
                         name == "CHR-S0 PI" || name == "CHR-S0 PID" || name == "CHR-S20 PI" ||
                         name == "CHR-S20 PID" || name == "AMIGO PI";
    if (applies) {
      ASSERT_TRUE(row.Tuning.Controller) << row.Tuning.Refusal;
      ASSERT_TRUE(row.Robustness);
      EXPECT_TRUE(row.Robustness->Stable);
    } else {
      EXPECT_EQ(row.Tuning.Refusal,
                "Regel nicht anwendbar: für Strecken ohne Ausgleich nicht definiert");
      EXPECT_FALSE(row.Tuning.Controller || row.Robustness || row.Response);
    }
  }
}

}  // namespace
}  // namespace velmora::test
