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

TEST(Controllers, WithoutSelfRegulationOnlySimcApplies) {
  const auto json = ControllerJson(TuneControllers(*IntegratingPlant(0.2, {2}, 1)));
  for (const TControllerJson& j : json) {
    SCOPED_TRACE(j.rule + " " + j.type);
    EXPECT_EQ(j.model.KI, 0.2);
    EXPECT_FALSE(j.model.K || j.model.T);
    if (j.rule == "SIMC") {
      EXPECT_FALSE(j.error);
      ASSERT_TRUE(j.closed_loop);
      EXPECT_TRUE(j.closed_loop->stable);
    } else {
      EXPECT_EQ(j.error, "Regel nicht anwendbar: Strecke ohne Ausgleich");
      EXPECT_FALSE(j.Kp || j.Tn || j.Tv || j.closed_loop);
    }
  }
}

}  // namespace
}  // namespace velmora::test
