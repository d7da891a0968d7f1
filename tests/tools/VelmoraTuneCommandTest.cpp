// `velmora identify --tune` as a user runs it: the executable on a noisy
// P-T2-Tt recording, its JSON read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "control/EulerLoop.h"
#include "control/VelmoraTuning.h"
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

// ---- The controllers on the true plant ---------------------------------------

// A plant the recordings are made of, as the rules and the reference loop see it.
struct TTruth {
  const char* Name;
  TStepModel Model;  // per unit of input
  test::TEulerPlant Euler;
  TPlant Plant;
};

TTruth Pt1Tt() {
  return {"P-T1-Tt",
          {TStructureKind::kPT1Tt, 1, {0.8, 2, 0.6}},
          {0.8, {2}, 0.6},
          *LagPlant(0.8, {2}, 0.6)};
}
TTruth Pt2Tt() {
  return {"P-T2-Tt",
          {TStructureKind::kPT2Tt, 1, {1.5, 3, 1, 0.5}},
          {1.5, {3, 1}, 0.5},
          *LagPlant(1.5, {3, 1}, 0.5)};
}
TTruth It1Tt() {
  return {"I-T1-Tt",
          {TStructureKind::kIT1Tt, 1, {0.5, 2, 1}},
          {0.5, {2}, 1, true},
          *IntegratingPlant(0.5, {2}, 1)};
}

// The step of height u at 2 s, n samples over `duration`, with noise of
// standard deviation `noise` times u; the file is removed with the object.
class TRecording {
 public:
  TRecording(const TTruth& truth, double u, double duration, double noise = 0, int n = 1200) {
    std::ofstream out(Path_);
    out.precision(10);
    out << "time,input,output\n";
    std::mt19937 random(11);
    std::normal_distribution<double> gauss(0, noise * std::abs(u));
    for (int i = 0; i < n; ++i) {
      const double t = duration * i / (n - 1), step = t >= 2 ? u : 0;
      out << t << "," << step << "," << step * StepResponse(truth.Model, t - 2) + gauss(random)
          << "\n";
    }
  }
  ~TRecording() { std::filesystem::remove(Path_); }
  // The window from t1 on; by default from the step.
  json Tune(const std::string& options = "", const std::string& t1 = "2") const {
    const TRun run = Velmora("identify " + Path_ + " --t1 " + t1 + " --tune --json " + options);
    EXPECT_EQ(run.Status, 0) << run.Out;
    return json::parse(run.Out, nullptr, false);
  }

 private:
  std::string Path_ =
      (std::filesystem::temp_directory_path() /
       ("velmora-truth-" + std::to_string(::getpid()) + "-" + std::to_string(Count_++) + ".csv"))
          .string();
  static inline int Count_ = 0;
};

TController ControllerOf(const json& row) {
  const std::string type = row["type"];
  return {type == "P"    ? TControllerType::kP
          : type == "PI" ? TControllerType::kPI
                         : TControllerType::kPID,
          row["Kp"], row.value("Tn", 0.0), row.value("Tv", 0.0)};
}

// Every row the rule sets on the true plant: the reported setting within
// `tolerance` of it, and refused where the rule refuses the true plant.
void ExpectTheRulesOfTheTruePlant(const json& rows, const TPlant& truth, double tolerance) {
  ASSERT_EQ(rows.size(), TuningRows().size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const TTuningRow& r = TuningRows()[i];
    SCOPED_TRACE(std::string(RuleName(r.Rule)) + " " + ControllerTypeName(r.Type));
    const TTuning expected = Tune(r.Rule, r.Type, truth);
    if (!expected.Controller) continue;  // a refinement's tiny extra lag may let SIMC's PID in
    ASSERT_TRUE(rows[i].contains("Kp")) << rows[i].dump();
    const TController c = ControllerOf(rows[i]);
    EXPECT_NEAR(c.Kp, expected.Controller->Kp, tolerance * expected.Controller->Kp);
    EXPECT_NEAR(c.Tn, expected.Controller->Tn, tolerance * expected.Controller->Tn);
    EXPECT_NEAR(c.Tv, expected.Controller->Tv, tolerance * std::max(expected.Controller->Tv, 0.05));
  }
}

TEST(TuneTruePlant, TheStepHeightDoesNotChangeTheControllers) {
  for (const double u : {0.1, 1.0, 2.0, 50.0}) {
    SCOPED_TRACE(u);
    const TTruth truth = Pt1Tt();
    const json report = TRecording(truth, u, 20).Tune();
    ASSERT_FALSE(report.is_discarded());
    // The model gains are per unit of input, like KS.
    EXPECT_NEAR(report["best"]["params"]["K"].get<double>(), 0.8, 1e-4);
    ExpectTheRulesOfTheTruePlant(report["controllers"], truth.Plant, 0.02);
    EXPECT_TRUE(report["controllers"][15]["closed_loop"]["settling_time"].is_number());
  }
}

TEST(TuneTruePlant, AWindowFromBeforeTheStepCountsTheDeadTimeFromTheStep) {
  // The window starts 0.5 s before the step: the model's dead time is 0.5 s
  // longer than the plant's.
  const TTruth truth = Pt2Tt();
  const json report = TRecording(truth, 2, 30).Tune("", "1.5");
  ASSERT_FALSE(report.is_discarded());
  EXPECT_NEAR(report["best"]["params"]["Tt"].get<double>(), 1.0, 0.02);
  ExpectTheRulesOfTheTruePlant(report["controllers"], truth.Plant, 0.02);
}

// The reported closed loop against the true plant's, by the Euler reference:
// the overshoot and the setpoint IAE agree, and the loop comes to rest.
void ExpectTheLoopOnTheTruePlant(const json& row, const TTruth& truth) {
  const json& loop = row["closed_loop"];
  if (!loop["stable"] || !loop["settling_time"].is_number()) return;
  const TController c = ControllerOf(row);
  const double settling = loop["settling_time"];
  const double h = 2e-3, end = 3 * settling + 10 * truth.Euler.L;
  const std::vector<double> y = test::EulerLoop(truth.Euler, c, h, end, 2 * end);
  const double final = y.back();
  double peak = 0, iae = 0;
  for (size_t k = 0; k < y.size(); ++k) {
    peak = std::max(peak, y[k]);
    iae += std::abs(final - y[k]) * h;
  }
  EXPECT_LT(std::abs(y[y.size() * 4 / 5] - final), 0.02 * std::abs(final)) << "not at rest";
  const double overshoot = std::max(0.0, (peak - final) / final * 100);
  EXPECT_NEAR(loop["overshoot"].get<double>(), overshoot, 0.5 + 0.03 * overshoot);
  EXPECT_NEAR(loop["iae_setpoint"].get<double>(), iae, 0.03 * iae);
}

TEST(TuneTruePlant, EveryRulesLoopHoldsOnTheTruePlant) {
  for (const TTruth& truth : {Pt1Tt(), Pt2Tt(), It1Tt()}) {
    SCOPED_TRACE(truth.Name);
    const bool integrating = truth.Model.Kind == TStructureKind::kIT1Tt;
    const json report = TRecording(truth, 2, integrating ? 40 : 30).Tune();
    ASSERT_FALSE(report.is_discarded());
    for (const json& row : report["controllers"]) {
      SCOPED_TRACE(row["rule"].get<std::string>() + " " + row["type"].get<std::string>());
      if (row.contains("closed_loop")) ExpectTheLoopOnTheTruePlant(row, truth);
    }
  }
}

TEST(TuneTruePlant, ARampResponseWithAndWithoutTheIntegralTakenOut) {
  const TTruth truth = It1Tt();
  const TRecording recording(truth, 2, 40);
  for (const char* options : {"", "--integral"}) {
    SCOPED_TRACE(options);
    const json report = recording.Tune(options);
    ASSERT_FALSE(report.is_discarded());
    const json& rows = report["controllers"];
    ExpectTheRulesOfTheTruePlant(rows, truth.Plant, 0.02);
    // SIMC's PI for 0.5 e^(-s)/(s (1 + 2 s)): Kp = 0.5, Tn = 16.
    EXPECT_NEAR(rows[15]["Kp"].get<double>(), 0.5, 0.01);
    EXPECT_NEAR(rows[15]["Tn"].get<double>(), 16, 0.32);
    EXPECT_EQ(rows[15]["model"].value("KI", 0.0) > 0, true);
    ExpectTheLoopOnTheTruePlant(rows[15], truth);
    // The setpoint rules of CHR have no form for it.
    EXPECT_TRUE(rows[4].contains("error"));
  }
}

// sup |1/(1 + C G)| of the true plant, written out, on a dense grid.
double TrueMs(const TTruth& truth, const TController& c) {
  double ms = 0;
  for (double lw = -4; lw < 3; lw += 2e-5) {
    const std::complex<double> s(0, std::pow(10.0, lw));
    std::complex<double> g = truth.Euler.K * std::exp(-s * truth.Euler.L);
    for (double t : truth.Euler.Lags) g /= 1.0 + t * s;
    if (truth.Euler.Integrating) g /= s;
    std::complex<double> k = 1;
    if (c.Type != TControllerType::kP) k += 1.0 / (c.Tn * s);
    if (c.Type == TControllerType::kPID) k += c.Tv * s / (1.0 + c.Tv / 10 * s);
    ms = std::max(ms, 1 / std::abs(1.0 + c.Kp * k * g));
  }
  return ms;
}

TEST(TuneTruePlant, NoisyRecordingsOfOtherStepHeights) {
  // 1 % noise, steps of 0.5 and 5: SIMC's and AMIGO's settings within 10 % of
  // the rule on the true plant, the reported Ms within 10 % of the true loop's.
  for (const TTruth& truth : {Pt1Tt(), Pt2Tt()}) {
    for (const double u : {0.5, 5.0}) {
      SCOPED_TRACE(std::string(truth.Name) + " u = " + std::to_string(u));
      const json rows = TRecording(truth, u, 30, 0.01).Tune("--smooth auto")["controllers"];
      for (const size_t i : {15u, 17u, 18u}) {
        const TTuningRow& r = TuningRows()[i];
        SCOPED_TRACE(std::string(RuleName(r.Rule)) + " " + ControllerTypeName(r.Type));
        const TController expected = *Tune(r.Rule, r.Type, truth.Plant).Controller;
        const TController c = ControllerOf(rows[i]);
        EXPECT_NEAR(c.Kp, expected.Kp, 0.1 * expected.Kp);
        const double ms = TrueMs(truth, c);
        EXPECT_NEAR(rows[i]["closed_loop"]["Ms"].get<double>(), ms, 0.1 * ms);
      }
    }
  }
}

}  // namespace
}  // namespace velmora
