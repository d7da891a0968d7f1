// The "controllers" key of the report: which members a row has, and that they
// are the row's own values.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "tools/velmora/VelmoraTuneReport.h"

namespace velmora::test {
namespace {

using json = nlohmann::ordered_json;

json Controllers(const TPlant& plant) {
  json report;
  AddControllerJson(report, {std::nullopt, TuneControllers(plant)});
  return report["controllers"];
}

TEST(ControllerJson, SettingsOfTheTypeAndTheClosedLoopOfEveryRow) {
  const auto rows = TuneControllers(*LagPlant(1.6, {6, 2.5}, 1.2));
  json report;
  AddControllerJson(report, {std::nullopt, rows});
  const json& out = report["controllers"];
  ASSERT_EQ(out.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const json& j = out[i];
    const std::string type = j["type"];
    SCOPED_TRACE(std::string(j["rule"]) + " " + type);
    EXPECT_EQ(j["rule"], RuleName(rows[i].Rule));
    EXPECT_EQ(type, ControllerTypeName(rows[i].Type));
    EXPECT_FALSE(j.contains("error"));
    EXPECT_EQ(j["Kp"], rows[i].Tuning.Controller->Kp);
    EXPECT_EQ(j.contains("Tn"), type != "P");
    EXPECT_EQ(j.contains("Tv"), type == "PID");
    const json& loop = j["closed_loop"];
    ASSERT_TRUE(loop.is_object());
    EXPECT_EQ(loop["stable"], rows[i].Robustness->Stable);
    // Every measure is there, as a number for a stable loop and null otherwise.
    for (const char* key :
         {"overshoot", "settling_time", "iae_setpoint", "iae_load", "Ms", "Ms_worst", "gain_margin",
          "gain_margin_db", "phase_margin", "u_peak", "u_tv"})
      ASSERT_TRUE(loop.contains(key)) << key;
    if (loop["stable"])
      EXPECT_EQ(loop["Ms"], rows[i].Robustness->Ms);
    else
      EXPECT_TRUE(loop["Ms"].is_null() && loop["overshoot"].is_null());
  }
}

TEST(ControllerJson, ModelIsTheDescriptionTheRuleUsed) {
  const json out = Controllers(*LagPlant(1.6, {6, 2.5}, 1.2));
  // First order by the half rule: T = 6 + 1.25, L = 1.2 + 1.25.
  EXPECT_EQ(out[0]["model"], (json{{"K", 1.6}, {"T", 7.25}, {"L", 2.45}}));
  // SIMC's PID read the second-order description: T is then T1.
  EXPECT_EQ(out[16]["model"], (json{{"K", 1.6}, {"T", 6.0}, {"T2", 2.5}, {"L", 1.2}}));
}

TEST(ControllerJson, PurposeDesignOvershootTauCAndTheActuatorsEffort) {
  const auto rows = TuneControllers(*LagPlant(1, {1}, 0.5));
  json report;
  AddControllerJson(report, {std::nullopt, rows});
  const json& out = report["controllers"];
  // CHR-S is the disturbance rule, CHR-F the setpoint rule.
  EXPECT_EQ(out[12]["rule"], "CHR-S20");
  EXPECT_EQ(out[12]["purpose"], "disturbance");
  EXPECT_EQ(out[12]["overshoot_design"], 20);
  EXPECT_EQ(out[4]["rule"], "CHR-F0");
  EXPECT_EQ(out[4]["purpose"], "setpoint");
  EXPECT_EQ(out[4]["overshoot_design"], 0);
  EXPECT_FALSE(out[15].contains("overshoot_design"));
  EXPECT_EQ(out[15]["tau_c"], 0.5);
  EXPECT_FALSE(out[17].contains("tau_c"));
  const json& simc = out[15]["closed_loop"];
  EXPECT_EQ(simc["u_peak"], *rows[15].Response->InputPeak);
  EXPECT_EQ(simc["u_tv"], *rows[15].Response->InputVariation);
  EXPECT_EQ(simc["Ms_worst"], *rows[15].MsWorst);
  EXPECT_NEAR(simc["gain_margin_db"].get<double>(),
              20 * std::log10(simc["gain_margin"].get<double>()), 1e-12);
}

TEST(ControllerJson, ARefusedRuleHasItsReasonAndNoSettings) {
  for (const json& j : Controllers(*IntegratingPlant(0.2, {2}, 1))) {
    SCOPED_TRACE(std::string(j["rule"]) + " " + std::string(j["type"]));
    EXPECT_EQ(j["model"]["KI"], 0.2);
    EXPECT_FALSE(j["model"].contains("K") || j["model"].contains("T"));
    // The setpoint rules of CHR have no form for a plant without self-regulation.
    if (!std::string(j["rule"]).starts_with("CHR-F")) continue;
    EXPECT_EQ(j["error"], "Regel nicht anwendbar: für Strecken ohne Ausgleich nicht definiert");
    EXPECT_FALSE(j.contains("Kp") || j.contains("Tn") || j.contains("Tv") ||
                 j.contains("closed_loop"));
  }
}

}  // namespace
}  // namespace velmora::test
