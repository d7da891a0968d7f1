// The host's plant against closed-form step responses, and its inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>

#include "tools/velmora-host/Scenario.h"

using namespace velmora::host;

namespace {
std::vector<TSample> RunScenario(const TScenario& scenario) {
  TScenarioSource source(scenario);
  std::vector<TSample> samples;
  TSample s;
  while (source.Next(s)) samples.push_back(s);
  return samples;
}

TScenario StepTest(const std::string& plant, long double height, long double at) {
  TScenario s;
  s.Plant = ParsePlant(plant);
  s.Steps = {{height, at}};
  s.StepWidth = 0.01L;
  s.Duration = 12;
  return s;
}

struct TClosedForm {
  const char* Name;
  const char* Plant;
  long double StepTime;
  // Unit-step response of the plant without its dead time, t from the step on.
  std::function<long double(long double)> Response;
  long double DeadTime;
};

const TClosedForm kClosedForms[] = {
    {"PT1", "K=2,T=1.5", 1, [](long double t) { return 2 * (1 - std::exp(-t / 1.5L)); }, 0},
    {"PT1 step between grid points", "K=2,T=1.5", 1.003L,
     [](long double t) { return 2 * (1 - std::exp(-t / 1.5L)); }, 0},
    {"PT1 with dead time on the grid", "K=1,T=1,Tt=0.5", 1,
     [](long double t) { return 1 - std::exp(-t); }, 0.5L},
    {"PT1 with dead time between grid points", "K=1,T=1,Tt=0.237", 1,
     [](long double t) { return 1 - std::exp(-t); }, 0.237L},
    {"PT2 of two lags", "K=0.5,T=1,2", 0.5,
     [](long double t) { return 0.5L * (1 - (2 * std::exp(-t / 2) - std::exp(-t)) / (2 - 1)); }, 0},
    {"pure gain with dead time", "K=3,Tt=0.25", 1, [](long double) { return 3.0L; }, 0.25L},
    {"integrator", "K=1,Ti=2", 1, [](long double t) { return t / 2; }, 0},
    {"oscillating second order", "K=1,w0=2,D=0.3", 1,
     [](long double t) {
       const long double d = 0.3L, w0 = 2, wd = w0 * std::sqrt(1 - d * d);
       return 1 - std::exp(-d * w0 * t) *
                      (std::cos(wd * t) + d / std::sqrt(1 - d * d) * std::sin(wd * t));
     },
     0},
};

TEST(HostPlant, StepResponsesMatchClosedForms) {
  for (const TClosedForm& c : kClosedForms) {
    SCOPED_TRACE(c.Name);
    const long double height = 0.75L;
    const auto samples = RunScenario(StepTest(c.Plant, height, c.StepTime));
    ASSERT_EQ(samples.size(), 1201u);
    for (const TSample& s : samples) {
      const long double since = s.Time - c.StepTime - c.DeadTime;
      // Within rounding of the step instant either side is right.
      if (std::fabs(since) < 1e-12L) continue;
      const long double expected = since > 0 ? height * c.Response(since) : 0;
      ASSERT_NEAR(static_cast<double>(s.Output), static_cast<double>(expected), 1e-13)
          << "t = " << static_cast<double>(s.Time);
    }
  }
}

TEST(HostPlant, StepOnTheGridLandsOnItsSample) {
  // 100 · 0.01 is not exactly 1 in binary; the step is still sample 100's.
  const auto samples = RunScenario(StepTest("K=3,Tt=0.25", 1, 1));
  EXPECT_EQ(samples[99].Input, 0);
  EXPECT_EQ(samples[100].Input, 1);
  EXPECT_EQ(samples[124].Output, 0);
  EXPECT_EQ(samples[125].Output, 3);
}

TEST(HostPlant, WorkingPointStepsAndEnable) {
  TScenario s = StepTest("K=2,T=1", 1.5L, 0.05L);
  s.Steps.push_back({-0.5L, 0.08L});
  s.InOffset = 4;
  s.OutOffset = -1;
  s.Duration = 0.1L;
  s.EnablePattern = "110";
  const auto samples = RunScenario(s);
  ASSERT_EQ(samples.size(), 11u);
  EXPECT_EQ(samples[0].Input, 4);
  EXPECT_EQ(samples[0].Output, -1);
  EXPECT_EQ(samples[5].Input, 5.5L);
  EXPECT_EQ(samples[8].Input, 5);
  const long double pattern[] = {5, 5, 0, 5, 5, 0, 5, 5, 0, 5, 5};
  for (std::size_t k = 0; k < samples.size(); ++k) EXPECT_EQ(samples[k].Enable, pattern[k]) << k;

  s.EnablePattern.clear();
  s.EnableFrom = 0.03L;
  const auto gated = RunScenario(s);
  EXPECT_EQ(gated[2].Enable, 0);
  EXPECT_EQ(gated[3].Enable, kEnableHigh);
}

TEST(HostPlant, NoiseIsSeededAndHasTheGivenSpread) {
  TScenario s = StepTest("K=1", 0, 0);
  s.Duration = 200;
  s.NoiseSigma = 0.1L;
  s.Seed = 7;
  const auto a = RunScenario(s), b = RunScenario(s);
  long double sum = 0, squares = 0;
  for (std::size_t k = 0; k < a.size(); ++k) {
    ASSERT_EQ(a[k].Output, b[k].Output);
    sum += a[k].Output;
    squares += a[k].Output * a[k].Output;
  }
  const long double mean = sum / a.size();
  EXPECT_NEAR(static_cast<double>(mean), 0, 0.005);
  EXPECT_NEAR(static_cast<double>(std::sqrt(squares / a.size() - mean * mean)), 0.1, 0.005);
  s.Seed = 8;
  EXPECT_NE(RunScenario(s)[1].Output, a[1].Output);
}

TEST(HostPlant, PlantTextsAndTheirErrors) {
  const TPlantParameters parameters = ParsePlant("K=2,T=1,1.5,2,Tt=0.5");
  EXPECT_EQ(parameters.Gain, 2);
  EXPECT_EQ(parameters.TimeConstants, (std::vector<long double>{1, 1.5L, 2}));
  EXPECT_EQ(parameters.DeadTime, 0.5L);
  for (const char* bad : {"K=x", "T=-1", "Tt=-0.1", "Q=1", "K=2,3", "T=1,,2", "K=nan", "K=inf",
                          "Ti=0", "w0=0", "K=1,5e99999"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(ParsePlant(bad), EPlantError);
  }
  EXPECT_EQ(ParseStep("-2.5@3").Height, -2.5L);
  EXPECT_THROW(ParseStep("2"), EPlantError);
  EXPECT_THROW(ParseStep("2@"), EPlantError);
}

TEST(HostPlant, ScenarioChecks) {
  TScenario s = StepTest("K=1", 1, 1);
  for (const auto& broken : std::vector<std::function<void(TScenario&)>>{
           [](TScenario& x) { x.StepWidth = 0; },
           [](TScenario& x) { x.Duration = -1; },
           [](TScenario& x) { x.Duration = 1e12L; },
           [](TScenario& x) { x.NoiseSigma = NAN; },
           [](TScenario& x) { x.InOffset = INFINITY; },
           [](TScenario& x) { x.EnablePattern = "1x"; },
       }) {
    TScenario copy = s;
    broken(copy);
    EXPECT_THROW(TScenarioSource{copy}, EPlantError);
  }
}

TEST(HostReplay, ReadsTheMeasurementFormat) {
  const std::string path = testing::TempDir() + "replay.txt";
  std::ofstream(path) << "# a comment\n\ntime;input;output\n0;1;2\n0.5,1 2.5\t5\n\n1 1 3\r\n";
  const auto rows = ReadMeasurementFile(path);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].Output, 2.5L);
  EXPECT_EQ(rows[1].Enable, 5);
  EXPECT_EQ(rows[2].Enable, 0);
  EXPECT_EQ(TReplaySource(rows, std::nullopt).StepWidth(), 0.5L);
  EXPECT_EQ(TReplaySource(rows, 0.1L).StepWidth(), 0.1L);
  EXPECT_EQ(TReplaySource({rows[0]}, std::nullopt).StepWidth(), 0);

  struct {
    const char* Text;
    const char* Message;
  } const bad[] = {
      {"0 1 2\n1 x 3\n", ":2: keine Zahl"},     {"0 1\n", ":1: erwartet"},
      {"0 1 2 3 4\n", ":1: erwartet"},          {"# nur Kommentar\n", "keine Datenzeilen"},
      {"0 nan 2\n", ":1: keine endliche Zahl"}, {"0 1 2\n1 1 -inf\n", ":2: keine endliche Zahl"}};
  for (const auto& b : bad) {
    SCOPED_TRACE(b.Text);
    std::ofstream(path) << b.Text;
    try {
      ReadMeasurementFile(path);
      ADD_FAILURE() << "no error";
    } catch (const EPlantError& e) {
      EXPECT_NE(std::string(e.what()).find(b.Message), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(ReadMeasurementFile(testing::TempDir() + "missing/none.txt"), EPlantError);
}

TEST(HostReplay, WrittenSamplesReadBackExactly) {
  const std::string path = testing::TempDir() + "written.txt";
  const TSample sample{0.1L, 1 / 3.0L, -2e-300L, 5};
  std::ofstream(path) << "# time input output enable\n" << FormatSample(sample) << '\n';
  const auto rows = ReadMeasurementFile(path);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Time, sample.Time);
  EXPECT_EQ(rows[0].Input, sample.Input);
  EXPECT_EQ(rows[0].Output, sample.Output);
}
}  // namespace
