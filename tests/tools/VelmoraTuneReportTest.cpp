// The "controllers" key of the report: which members a row has, and that they
// are the row's own values.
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
    for (const char* key : {"overshoot", "settling_time", "iae_setpoint", "iae_load", "Ms",
                            "gain_margin", "phase_margin"})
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

TEST(ControllerJson, ARefusedRuleHasItsReasonAndNoSettings) {
  for (const json& j : Controllers(*IntegratingPlant(0.2, {2}, 1))) {
    SCOPED_TRACE(std::string(j["rule"]) + " " + std::string(j["type"]));
    EXPECT_EQ(j["model"]["KI"], 0.2);
    EXPECT_FALSE(j["model"].contains("K") || j["model"].contains("T"));
    if (j["rule"] == "SIMC") {
      EXPECT_FALSE(j.contains("error"));
      EXPECT_TRUE(j["closed_loop"]["stable"]);
    } else {
      EXPECT_EQ(j["error"], "Regel nicht anwendbar: Strecke ohne Ausgleich");
      EXPECT_FALSE(j.contains("Kp") || j.contains("Tn") || j.contains("Tv") ||
                   j.contains("closed_loop"));
    }
  }
}

}  // namespace
}  // namespace velmora::test
