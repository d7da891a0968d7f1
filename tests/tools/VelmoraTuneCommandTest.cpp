// `velmora identify --tune` as a user runs it: the executable on a noisy
// P-T2-Tt recording, its JSON read back.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "refine/RefineModels.h"

namespace velmora {
namespace {

using json = nlohmann::ordered_json;

struct TRun {
  int Status = -1;
  std::string Out;
};

TRun Velmora(const std::string& arguments) {
  TRun run;
  FILE* pipe = ::popen((std::string(VELMORA_EXECUTABLE) + " " + arguments + " 2>&1").c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.Out.append(buffer, n);
  run.Status = WEXITSTATUS(::pclose(pipe));
  return run;
}

// 0.8 e^(-2 s) / ((1 + 4 s)(1 + s)) after a unit step at 4 s, 600 samples over
// 40 s, with 1 % noise of a fixed seed; the window is cut at the step.
class TuneCommand : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::ofstream out(Path());
    out << "time,input,output\n";
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0, 0.008);
    const TStepModel truth{TStructureKind::kPT2Tt, 1, {0.8, 4, 1, 2}};
    for (int i = 0; i < 600; ++i) {
      const double t = 40.0 * i / 599, step = i >= 60 ? 1 : 0;
      out << t << "," << step << "," << step * StepResponse(truth, t - 4) + noise(random) << "\n";
    }
  }
  // One file per process: the test cases may run side by side.
  static std::string Path() {
    const std::string name = "velmora-tune-" + std::to_string(::getpid()) + ".csv";
    return (std::filesystem::temp_directory_path() / name).string();
  }
  static void TearDownTestSuite() { std::filesystem::remove(Path()); }
  static json Json(const std::string& options) {
    const TRun run = Velmora("identify " + Path() + " --t1 4 --json " + options);
    EXPECT_EQ(run.Status, 0) << run.Out;
    return json::parse(run.Out, nullptr, false);
  }
};

TEST_F(TuneCommand, EveryRuleOnTheBestRefinedModelAfterTheComparison) {
  const json report = Json("--tune");
  ASSERT_FALSE(report.is_discarded());
  // --tune implies --compare --refine; its key comes last.
  ASSERT_TRUE(report.contains("comparison") && report.contains("best"));
  EXPECT_TRUE(report["comparison"][0].contains("refined"));
  EXPECT_EQ(std::prev(report.end()).key(), "controllers");
  const json& rows = report["controllers"];
  ASSERT_EQ(rows.size(), 19u);

  // The model the rules read is the best refined one, described by the half rule.
  const std::string structure = report["best"]["structure"];
  ASSERT_TRUE(structure == "P-T1-Tt" || structure == "P-T2-Tt") << structure;
  const json& best = report["best"]["params"];
  const double t1 = best["T1"], t2 = best.value("T2", 0.0);
  const double small = std::min(t1, t2), large = std::max(t1, t2);
  const json& simc = rows[15];
  EXPECT_EQ(simc["rule"], "SIMC");
  EXPECT_EQ(simc["type"], "PI");
  EXPECT_DOUBLE_EQ(simc["model"]["K"], best["K"]);
  EXPECT_DOUBLE_EQ(simc["model"]["T"], large + small / 2);
  EXPECT_DOUBLE_EQ(simc["model"]["L"], best["Tt"].get<double>() + small / 2);
  // SIMC's PI on the identified plant: a stable loop, Ms below 2.
  const json& loop = simc["closed_loop"];
  EXPECT_TRUE(loop["stable"]);
  EXPECT_LT(loop["Ms"], 2);
  EXPECT_GT(loop["phase_margin"], 45);
  EXPECT_GT(loop["gain_margin"], 2);
  EXPECT_FALSE(simc.contains("Tv") || simc.contains("error"));
  // SIMC's PID needs a second lag; a P has neither Tn nor Tv.
  EXPECT_EQ(rows[16].contains("Tv"), structure == "P-T2-Tt");
  EXPECT_EQ(rows[16].contains("error"), structure == "P-T1-Tt");
  EXPECT_FALSE(rows[0].contains("Tn") || rows[0].contains("Tv"));
  for (const json& row : rows) {
    SCOPED_TRACE(row["rule"].get<std::string>() + " " + row["type"].get<std::string>());
    if (row.contains("error")) continue;
    ASSERT_TRUE(row.contains("closed_loop"));
    for (const char* key : {"overshoot", "settling_time", "iae_setpoint", "iae_load", "Ms",
                            "gain_margin", "phase_margin"})
      EXPECT_TRUE(row["closed_loop"].contains(key)) << key;
  }
}

TEST_F(TuneCommand, TauCSlowsSimcAndTheOtherRulesStay) {
  const json standard = Json("--tune")["controllers"];
  const json slow = Json("--tune --tau-c 5")["controllers"];
  const double L = standard[15]["model"]["L"];
  EXPECT_NEAR(slow[15]["Kp"].get<double>() / standard[15]["Kp"].get<double>(), 2 * L / (5 + L),
              1e-12);
  EXPECT_EQ(slow[17], standard[17]);
  // A tc that no rule can take is refused before anything runs.
  for (const char* tauC : {"-1", "1e400"}) {
    const TRun refused = Velmora("identify " + Path() + " --tune --tau-c " + tauC);
    EXPECT_EQ(refused.Status, 2) << tauC;
    EXPECT_EQ(refused.Out.rfind("velmora: --tau-c: ", 0), 0u) << refused.Out;
  }
}

TEST_F(TuneCommand, WithoutTuneNothingChangesAndTauCNeedsIt) {
  EXPECT_FALSE(Json("--compare --refine").contains("controllers"));
  EXPECT_EQ(Velmora("identify " + Path() + " --tau-c 2").Status, 2);
  const TRun text = Velmora("identify " + Path() + " --tune");
  EXPECT_EQ(text.Status, 0);
  EXPECT_NE(text.Out.find("\nRegler für "), std::string::npos) << text.Out;
}

TEST_F(TuneCommand, PlotsAddTheClosedLoops) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("velmora-tune-plots-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  EXPECT_EQ(Velmora("identify " + Path() + " --tune --plots " + dir.string()).Status, 0);
  EXPECT_GT(std::filesystem::file_size(dir / "Regler.png"), 1000u);
  EXPECT_TRUE(std::filesystem::exists(dir / "Vergleich.png"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace velmora
