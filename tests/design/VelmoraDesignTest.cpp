#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "control/VelmoraLoop.h"
#include "design/VelmoraControllerText.h"
#include "design/VelmoraDesignChoice.h"
#include "design/VelmoraDesignPlant.h"
#include "identification/VelmoraMethods.h"

namespace velmora::test {
namespace {

using K = TStructureKind;

struct TStructureCase {
  const char* Name;
  TStepModel Model;
  TFirstOrder FirstOrder;  // by the half rule
  bool HasSecondOrder;
};

// One model of every structure; the descriptions worked out by hand.
const TStructureCase kStructures[] = {
    {"PT1Tt", {K::kPT1Tt, 1, {2, 3, 0.5}}, {false, 2, 3, 0.5}, false},
    // The smaller lag is shared: T = 4 + 0.5, L = 0.3 + 0.5.
    {"PT2Tt", {K::kPT2Tt, 1, {1.5, 1, 4, 0.3}}, {false, 1.5, 4.5, 0.8}, true},
    // Three lags of 2: T = 2 + 1, L = 0.2 + 1 + 2.
    {"PTnTt", {K::kPTnTt, 3, {0.8, 2, 0.2}}, {false, 0.8, 3, 3.2}, true},
    // Lags 5, 1, 1: T = 5 + 0.5, L = 0.4 + 0.5 + 1.
    {"PT3Tt", {K::kPT3Tt, 1, {1.2, 5, 1, 0.4}}, {false, 1.2, 5.5, 1.9}, true},
    // D = 0.5, w0 = 2: two lags of 1/w0, T = 0.5 + 0.25, L = 0.1 + 0.25.
    {"PT2STt", {K::kPT2STt, 1, {3, 0.5, 2, 0.1}}, {false, 3, 0.75, 0.35}, true},
    // The integrator is the dominant lag and takes half the lag: L = 0.5 + 1.
    {"IT1Tt", {K::kIT1Tt, 1, {0.25, 2, 0.5}}, {true, 0.25, 0, 1.5}, true},
};

class DesignPlantTest : public ::testing::TestWithParam<TStructureCase> {};

TEST_P(DesignPlantTest, TransferIsTheModelsAndDescriptionsFollowTheHalfRule) {
  const TStructureCase& c = GetParam();
  const auto plant = DesignPlant(c.Model);
  ASSERT_TRUE(plant);
  ASSERT_TRUE(IsValidTransfer(plant->Transfer));
  // The model's own rational form, written by the identification side.
  const TPlantTransfer rational = ToRational(c.Model);
  EXPECT_DOUBLE_EQ(plant->Transfer.DeadTime, rational.DeadTime);
  for (double w : {0.0, 0.05, 0.3, 1.0, 4.0, 30.0}) {
    const TComplex s(0, w);
    const TComplex expected =
        RationalAt(rational.Num, rational.Den, s) * std::exp(-s * rational.DeadTime);
    // The integrator has no value at 0.
    if (c.Model.Kind == K::kIT1Tt && w == 0) continue;
    EXPECT_NEAR(std::abs(PlantAt(plant->Transfer, s) - expected), 0, 1e-12 * std::abs(expected))
        << "w = " << w;
  }
  const TFirstOrder& f = plant->FirstOrder;
  EXPECT_EQ(f.Integrating, c.FirstOrder.Integrating);
  EXPECT_DOUBLE_EQ(f.K, c.FirstOrder.K);
  if (!f.Integrating) {
    EXPECT_DOUBLE_EQ(f.T, c.FirstOrder.T);
  }
  EXPECT_DOUBLE_EQ(f.L, c.FirstOrder.L);
  EXPECT_EQ(plant->SecondOrder.has_value(), c.HasSecondOrder);
}

INSTANTIATE_TEST_SUITE_P(Structures, DesignPlantTest, ::testing::ValuesIn(kStructures),
                         [](const auto& info) { return std::string(info.param.Name); });

// A method's structure without a plant here would leave its rows without
// controllers.
TEST(DesignPlant, EveryMethodsStructureIsACase) {
  for (const TMethod& method : Methods())
    EXPECT_TRUE(
        std::any_of(std::begin(kStructures), std::end(kStructures),
                    [&](const TStructureCase& c) { return c.Model.Kind == method.Structure; }))
        << method.Name;
}

TEST(DesignPlant, ModelsNoPlantCanBeMadeOfAreRefused) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  const TStepModel refused[] = {
      {K::kPT1Tt, 1, {2, -1, 0.5}},     {K::kPT2Tt, 1, {1, 2, 3, -0.1}},
      {K::kPTnTt, 0, {1, 2, 0.1}},      {K::kPTnTt, 21, {1, 2, 0.1}},
      {K::kPT2STt, 1, {1, -0.2, 1, 0}}, {K::kPT2STt, 1, {1, 0.5, 0, 0}},
      {K::kIT1Tt, 1, {nan, 1, 0}},      {K::kPT3Tt, 1, {1, 2, 1, INFINITY}},
  };
  for (const TStepModel& model : refused)
    EXPECT_FALSE(DesignPlant(model)) << static_cast<int>(model.Kind);
}

TEST(DesignPlant, TangentReplacesOnlyTheFirstOrderDescription) {
  auto plant = DesignPlant({K::kPT2Tt, 1, {1.5, 1, 4, 0}});
  ASSERT_TRUE(plant);
  const TPlantTransfer transfer = plant->Transfer;
  UseTangent(*plant, 0.7, 5.2);
  EXPECT_EQ(plant->FirstOrder.K, 1.5);
  EXPECT_EQ(plant->FirstOrder.T, 5.2);
  EXPECT_EQ(plant->FirstOrder.L, 0.7);
  EXPECT_EQ(plant->Transfer.Den, transfer.Den);
  EXPECT_EQ(plant->SecondOrder->T1, 4);
}

// A refined row of a step of 2: its response gain 3 is a plant gain of 1.5.
TCompareRow RefinedRow(const TStepModel& refined, std::array<double, kMaxModelParams> ci95) {
  TCompareRow row;
  row.Method = "Strejc";
  row.HasModel = true;
  row.StepHeight = 2;
  row.Model = refined;
  row.Refinement = TRefineResult{};
  row.Refinement->Ok = true;
  row.Refinement->Model = refined;
  row.Refinement->Ci95 = ci95;
  return row;
}

TEST(ComparisonModel, PerUnitOfInputWithTheIntervalsAsTheBox) {
  TBlockState state;
  const std::vector<TCompareRow> rows{
      RefinedRow({K::kPT2Tt, 1, {3, 4, 1, 0.5}}, {0.06, 0.2, 0.3, 0.025})};
  const auto model = ComparisonModel(rows, 0, state);
  ASSERT_TRUE(model);
  EXPECT_EQ(model->Plant.FirstOrder.K, 1.5);
  EXPECT_EQ(model->Source, "Strejc, optimiert");
  // K ±0.03 of 1.5, the wider lag interval 0.3 of 1, L ±0.025 of 0.5.
  EXPECT_NEAR(model->Box.K, 0.02, 1e-12);
  EXPECT_NEAR(model->Box.T, 0.3, 1e-12);
  EXPECT_NEAR(model->Box.L, 0.05, 1e-12);
  // A dead time the data do not determine keeps the default.
  const double unknown = std::numeric_limits<double>::infinity();
  const std::vector<TCompareRow> open{
      RefinedRow({K::kPT1Tt, 1, {3, 4, 0.5}}, {0.06, 0.2, unknown, 0})};
  EXPECT_EQ(ComparisonModel(open, 0, state)->Box.L, 0.1);
  EXPECT_EQ(UncertaintyText(model->Box), "Ms ungünstig für K ±2 %, T ±30 %, L ±5 %");
}

TEST(ComparisonModel, TheDifferencedModelTimesOneOverS) {
  // "I-Anteil herausziehen": 0.5 e^(-1.05 s)/(1 + 2 s) of the difference
  // quotient at a sample step of 0.1 is 0.5 e^(-s)/(s (1 + 2 s)).
  TBlockState state;
  state.ICB = true;
  for (double t : {0.0, 0.1, 0.2}) state.FRecTime.Add(static_cast<float>(t));
  TCompareRow row = RefinedRow({K::kPT1Tt, 1, {1, 2, 1.05}}, {0, 0, 0, 0});
  const auto model = ComparisonModel(std::vector<TCompareRow>{row}, 0, state);
  ASSERT_TRUE(model);
  EXPECT_TRUE(model->Plant.FirstOrder.Integrating);
  EXPECT_EQ(model->Plant.FirstOrder.K, 0.5);
  EXPECT_NEAR(model->Plant.Transfer.DeadTime, 1, 1e-6);
  EXPECT_EQ(model->Plant.Transfer.Den, (std::vector<double>{0, 1, 2}));
  EXPECT_NE(model->Formula.find("s (1 + 2.00 s)"), std::string::npos) << model->Formula;
}

TEST(ControllerText, SettingsOfTheSelectedRowsTabSeparated) {
  const auto rows = TuneControllers(*LagPlant(2, {3}, 0.5));
  // ZN P, ZN PID and SIMC PI, and SIMC PID, which a first-order model refuses.
  const int selected[] = {0, 2, 15, 16};
  EXPECT_EQ(ControllerText(rows, selected, "G(s) = 2*exp(-0.5*s)/(1 + 3*s)"),
            "Regler Kp (1 + 1/(Tn s) + Tv s), D-Anteil auf die Regelgröße, gefiltert mit Tv/10, "
            "für G(s) = 2*exp(-0.5*s)/(1 + 3*s)\n"
            "τc (SIMC PI) = 0.5 s\n"
            "Regel\tTyp\tKp\tTn\tTv\n"
            "ZN\tP\t3\t\t\n"
            "ZN\tPID\t3.6\t1\t0.25\n"
            "SIMC\tPI\t1.5\t3\t\n");
}

TEST(ControllerText, DefaultSelectionIsSimcAndAmigoWhereTheyApply) {
  EXPECT_EQ(DefaultSelection(TuneControllers(*LagPlant(2, {3, 1}, 0.5))),
            (std::vector<int>{15, 16, 17, 18}));
  EXPECT_EQ(DefaultSelection(TuneControllers(*LagPlant(2, {3}, 0.5))),
            (std::vector<int>{15, 17, 18}));
  EXPECT_EQ(DefaultSelection(TuneControllers(*IntegratingPlant(0.5, {1}, 0.2))),
            (std::vector<int>{15, 16, 17}));
  EXPECT_EQ(SettingText(1.0 / 3), "0.333333");
  EXPECT_EQ(SettingText(12345678), "1.23457e+07");
}

// The texts of every column for one row.
std::vector<std::string> Cells(const TControllerRow& row) {
  std::vector<std::string> cells;
  for (const TControllerColumn& column : ControllerColumns()) cells.push_back(column.Cell(row));
  return cells;
}

TEST(ControllerColumns, SettingsMeasuresAndWhyARowHasNone) {
  const auto rows = TuneControllers(*LagPlant(2, {3}, 0.5));
  const TControllerRow& simc = rows[15];
  const TRobustness& r = *simc.Robustness;
  const TLoopResponse& y = *simc.Response;
  ASSERT_TRUE(r.Stable && r.GainMargin && r.PhaseMargin && y.SettlingTime && simc.MsWorst);
  // T = 3 = Tn: the loop is e^(-s/2)/s, GM pi (9.94 dB), PM 61.35 deg.
  EXPECT_EQ(Cells(simc),
            (std::vector<std::string>{
                "SIMC", "PI", "1.5", "3", "", SettingText(*y.Overshoot, 3),
                SettingText(*y.SettlingTime, 4), SettingText(*y.IaeSetpoint, 4),
                SettingText(*y.IaeLoad, 4), SettingText(*y.InputPeak, 3), SettingText(r.Ms, 3),
                SettingText(*simc.MsWorst, 3), "3.14", "9.94", SettingText(*r.PhaseCrossover, 3),
                "61.4", SettingText(*r.GainCrossover, 3), ""}));
  // A first-order model has no second lag for SIMC's PID.
  std::vector<std::string> refused(ControllerColumns().size(), "");
  refused[0] = "SIMC";
  refused[1] = "PID";
  refused.back() = "Regel nicht anwendbar: keine zweite Verzögerung";
  EXPECT_EQ(Cells(rows[16]), refused);
  // ZN's P is stable on the model, but not robust to 10 % off in K, T and L.
  ASSERT_TRUE(rows[0].MsWorst);
  EXPECT_GT(*rows[0].MsWorst, 2);
  EXPECT_EQ(Cells(rows[0]).back(), "Ms im ungünstigsten Fall über 2");
}

TEST(ControllerColumns, AnUnstableLoopShowsItsSettingsOnly) {
  // Weakly damped: Ziegler-Nichols' PI destabilises it.
  const auto rows = TuneControllers(*OscillatingPlant(1, 0.3, 1, 0.2));
  ASSERT_FALSE(rows[1].Robustness->Stable);
  const auto cells = Cells(rows[1]);
  EXPECT_EQ(cells[2], SettingText(rows[1].Tuning.Controller->Kp, 4));
  EXPECT_EQ(cells[3], SettingText(rows[1].Tuning.Controller->Tn, 4));
  for (size_t i = 4; i + 1 < cells.size(); ++i) EXPECT_EQ(cells[i], "") << i;
  EXPECT_EQ(cells.back(), "instabil");
}

TEST(ControllerColumns, AMarginTheLoopCannotLoseIsUnlimited) {
  // A weak P controller on a lag-dominant plant: |L| stays below 1.
  const auto rows = TuneControllers(*LagPlant(1.6, {6, 2.5}, 1.2));
  const TControllerRow& weak = rows[3];
  ASSERT_TRUE(weak.Robustness->Stable);
  ASSERT_FALSE(weak.Robustness->PhaseMargin);
  const auto cells = Cells(weak);
  EXPECT_EQ(cells[15], "∞");
  EXPECT_EQ(cells[16], "");
}

}  // namespace
}  // namespace velmora::test
