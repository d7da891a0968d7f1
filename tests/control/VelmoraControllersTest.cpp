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

TEST(Controllers, WithoutSelfRegulationOnlySimcApplies) {
  for (const TControllerRow& row : TuneControllers(*IntegratingPlant(0.2, {2}, 1))) {
    SCOPED_TRACE(std::string(RuleName(row.Rule)) + " " + ControllerTypeName(row.Type));
    EXPECT_TRUE(row.Tuning.Model.FirstOrder.Integrating);
    EXPECT_EQ(row.Tuning.Model.FirstOrder.K, 0.2);
    if (row.Rule == TTuningRule::kSimc) {
      ASSERT_TRUE(row.Tuning.Controller) << row.Tuning.Refusal;
      ASSERT_TRUE(row.Robustness);
      EXPECT_TRUE(row.Robustness->Stable);
    } else {
      EXPECT_EQ(row.Tuning.Refusal, "Regel nicht anwendbar: Strecke ohne Ausgleich");
      EXPECT_FALSE(row.Tuning.Controller || row.Robustness || row.Response);
    }
  }
}

}  // namespace
}  // namespace velmora::test
