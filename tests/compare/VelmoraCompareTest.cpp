#include "compare/VelmoraCompare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>

#include "compare/VelmoraConstruction.h"
#include "identification/IdentTestSupport.h"
#include "identification/VelmoraMethods.h"
#include "refine/RefineArx.h"
#include "refine/RefineCases.h"
#include "tools/velmora/VelmoraCompareReport.h"
#include "tools/velmora/VelmoraIdentify.h"

namespace velmora {
namespace {

using K = TStructureKind;

class CompareTest : public test::TIdentFixture {
 protected:
  // An exact response of `truth` as the analysis would see it after normalisation.
  void Record(const TStepModel& truth, int n, double duration) {
    Fill(
        n, [&](int i) { return StepResponse(truth, duration * i / (n - 1)); }, duration / (n - 1));
  }
};

// The normalised lists of `state` from a recording driven by any input.
void FillDriven(TBlockState& state, const test::TDrivenRecording& rec) {
  state.FNormTime.Clear();
  state.FNormInput.Clear();
  state.FNormOutput.Clear();
  for (size_t i = 0; i < rec.Time.size(); ++i) {
    state.FNormTime.Add(rec.Time[i]);
    state.FNormInput.Add(rec.Input[i]);
    state.FNormOutput.Add(rec.Output[i]);
  }
}

const TStepModel kDrivenPlant{K::kPT2Tt, 1, {0.8, 2.5, 0.9, 1.17}};

// Rows with a model ranked by the refined FQS, the others after them in the
// method order, each with the message its method gave; no message box shown.
void ExpectRanked(const std::vector<TCompareRow>& rows) {
  bool modelSeen = false, noModelSeen = false;
  long double last = -1;
  for (const TCompareRow& row : rows) {
    SCOPED_TRACE(row.Method);
    if (row.HasModel) {
      EXPECT_FALSE(noModelSeen);
      EXPECT_GE(row.BestFit().FQS, last);
      last = row.BestFit().FQS;
      modelSeen = true;
    } else {
      EXPECT_FALSE(row.Error.empty());
      noModelSeen = true;
    }
  }
  EXPECT_TRUE(modelSeen);
}

TEST_F(CompareTest, AllMethodsRunWithoutMessageBoxesAndRankByTheRefinedFit) {
  Record({K::kPT2Tt, 1, {0.8, 4, 1, 2}}, 3000, 40);
  const auto rows = CompareAll(state, true);  // the analysis has not run: the command runs it
  EXPECT_TRUE(sink.Messages.empty());
  ASSERT_EQ(rows.size(), Methods().size());
  ExpectRanked(rows);
  EXPECT_LT(rows.front().BestFit().FQS, 1e-6);
  EXPECT_TRUE(rows.front().Refined());
  // No oscillation: P-T2S gives no model, and says why.
  const auto pt2s =
      std::find_if(rows.begin(), rows.end(), [](auto& r) { return r.Method == "PT2S"; });
  ASSERT_NE(pt2s, rows.end());
  EXPECT_FALSE(pt2s->HasModel);
  EXPECT_EQ(pt2s->Error, pt2s->Messages.front());
}

// P-Tn has no dead time, so it answers a delayed P-T4 with a higher order; the
// refinement goes down to the plant's own order and finds its dead time.
TEST_F(CompareTest, PTnRefinementFindsTheOrderBehindADeadTime) {
  Record({K::kPTnTt, 4, {3, 1, 1.5}}, 3000, 30);
  const auto rows = CompareAll(state, true);
  const auto ptn =
      std::find_if(rows.begin(), rows.end(), [](auto& r) { return r.Method == "PTn"; });
  ASSERT_TRUE(ptn != rows.end() && ptn->Refined());
  EXPECT_GT(ptn->Model.Order, 4);
  const TStepModel& refined = ptn->Refinement->Model;
  EXPECT_EQ(refined.Order, 4);
  EXPECT_NEAR(refined.Params[0], 3, 3e-5);
  EXPECT_NEAR(refined.Params[1], 1, 1e-5);
  EXPECT_NEAR(refined.DeadTime(), 1.5, 1.5e-5);
  EXPECT_EQ(rows.front().Method, "PTn");
  nlohmann::ordered_json report;
  AddComparisonJson(report, rows);
  EXPECT_EQ(report["best"]["params"]["n"], 4);
}

// No method reads a PRBS response: each says why, and the ARX rows refine
// every structure from the recorded input, the plant's own best.
TEST_F(CompareTest, InputThatIsNoStepGivesArxRows) {
  FillDriven(state, test::RecordDriven(kDrivenPlant,
                                       test::MakeInput(test::TInputKind::kPrbs, 600, 30), 0.05));
  const auto rows = CompareAll(state, true);
  EXPECT_TRUE(sink.Messages.empty());
  ExpectRanked(rows);
  int arx = 0;
  for (const TCompareRow& row : rows) {
    SCOPED_TRACE(row.Method);
    if (row.Method != kArxMethod) {
      EXPECT_FALSE(row.HasModel);
      EXPECT_EQ(row.Error, kNotSingleStepText);
      continue;
    }
    ++arx;
    EXPECT_TRUE(row.Refined()) << row.Error;
  }
  EXPECT_EQ(arx, static_cast<int>(std::size(kArxStructures)));
  const TCompareRow& best = rows.front();
  ASSERT_EQ(best.Method, kArxMethod);
  EXPECT_EQ(best.Structure, K::kPT2Tt);
  for (int p = 0; p < 4; ++p)
    EXPECT_NEAR(best.Refinement->Model.Params[p], kDrivenPlant.Params[p],
                1e-5 * kDrivenPlant.Params[p]);

  nlohmann::ordered_json report;
  AddComparisonJson(report, rows);
  const auto& first = report["comparison"].front();
  EXPECT_EQ(first["method"], "ARX");
  EXPECT_EQ(first["structure"], "P-T2-Tt");
  EXPECT_TRUE(first["refined"]["ci95"].contains("T2"));
  EXPECT_EQ(first["refined"]["residual_whiteness"]["lags"].size(), 25u);
  EXPECT_EQ(report["best"]["structure"], "P-T2-Tt");

  // Their own buttons say the same, and leave no model curve.
  for (const TMethod& method : Methods()) method.Click(state);
  EXPECT_EQ(sink.Messages, std::vector<std::string>(Methods().size(), kNotSingleStepText));
  EXPECT_EQ(state.FModelOutput.Count(), 0);
}

// A model found on one noisy recording predicts another of the same plant,
// and a different plant clearly worse; a step model is driven by the input
// of a recording that is no step.
TEST_F(CompareTest, ValidationTellsTheSamePlantFromAnother) {
  FillDriven(state,
             test::RecordDriven(kDrivenPlant, test::MakeInput(test::TInputKind::kPrbs, 3000, 100),
                                0.01, 0.02, 3));
  const auto rows = CompareAll(state, true);
  TBlockState same, other;
  FillDriven(same,
             test::RecordDriven(kDrivenPlant, test::MakeInput(test::TInputKind::kThreeSteps, 3000),
                                0.01, 0.02, 4));
  const TStepModel otherPlant{K::kPT1Tt, 1, {0.8, 6, 0.3}};
  FillDriven(other,
             test::RecordDriven(otherPlant, test::MakeInput(test::TInputKind::kThreeSteps, 3000),
                                0.01, 0.02, 4));
  const auto onSame = Validate(state, rows, same);
  const auto onOther = Validate(state, rows, other);
  ASSERT_FALSE(onSame.empty());
  ASSERT_EQ(onSame.front().Row, &rows.front());
  EXPECT_GT(onSame.front().FitPercent, 90);
  EXPECT_LT(onOther.front().FitPercent, onSame.front().FitPercent - 20);
}

// A step model, its gain that of the step, driven by any input.
TEST_F(CompareTest, StepModelsAreValidatedOnAnyInput) {
  Record(kDrivenPlant, 3001, 30);
  const auto rows = CompareAll(state, true);
  TBlockState other;
  FillDriven(other, test::RecordDriven(kDrivenPlant,
                                       test::MakeInput(test::TInputKind::kPrbs, 3000, 50), 0.01));
  const auto validation = Validate(state, rows, other);
  ASSERT_FALSE(validation.empty());
  EXPECT_EQ(validation.front().Row, &rows.front());
  EXPECT_GT(validation.front().FitPercent, 99.9);
}

// A log of the plant answering deviations from the working point (u0, y0),
// at rest there before its first sample, as the command line reads a file.
TRecordingSource LogAt(const test::TDrivenRecording& rec, float u0, float y0) {
  return [=](IRecordingSink& sink) {
    sink.Start(rec.Time[1] - rec.Time[0]);
    std::vector<TRecordingSample> rows;
    for (size_t i = 0; i < rec.Time.size(); ++i)
      rows.push_back({u0 + rec.Input[i], y0 + rec.Output[i], true});
    sink.Rows(rows.data(), rows.size());
  };
}

// The input of kind after `rest` samples at rest; with rest 0 it starts at
// its first change, so the log holds no sample at the working point.
std::vector<float> AfterRest(test::TInputKind kind, int n, int rest) {
  std::vector<float> u = test::MakeInput(kind, n - rest + 1, 50);
  u.erase(u.begin());
  u.insert(u.begin(), static_cast<size_t>(rest), 0.0f);
  return u;
}

// Logs with a working point, one with a baseline before the excitation and one
// that starts at it: the normalisation removes the working point (found, or
// typed), the models of the true structure are the plant's, and each predicts
// the other log after that log's own normalisation.
TEST(CompareWorkingPoint, DrivenModelsAnswerFromTheWorkingPoint) {
  using test::TInputKind;
  TIdentifyOptions found;
  found.OffsetsAuto = true;
  found.InOffset = "1.5";  // a log that starts at its step cannot show it
  TIdentifyOptions typed;
  typed.InOffset = "1.5";
  typed.OutOffset = "-3";
  const std::vector<float> ones(3000, 1.0f);
  struct TCase {
    const char* Name;
    std::vector<float> Fit, Check;
    float FitOut, CheckOut;
    const TIdentifyOptions& Options;
  } cases[] = {
      {"PRBS after a baseline, checked on a step log without one",
       AfterRest(TInputKind::kPrbs, 3000, 100), ones, 4, -2, found},
      {"a step log without a baseline, checked on three steps after one", ones,
       AfterRest(TInputKind::kThreeSteps, 3000, 100), 4, -2, found},
      {"PRBS excited from its first sample, offsets typed", AfterRest(TInputKind::kPrbs, 3000, 0),
       AfterRest(TInputKind::kUpDown, 3000, 0), -3, -3, typed},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBlockState state, second;
    TMessageCollector messages;
    RunIdentify(state, LogAt(test::RecordDriven(kDrivenPlant, c.Fit, 0.01), 1.5f, c.FitOut),
                c.Options, messages);
    const auto rows = CompareAll(state, true);
    const auto own = std::find_if(rows.begin(), rows.end(), [](const TCompareRow& r) {
      return r.Refined() && r.Refinement->Model.Kind == K::kPT2Tt;
    });
    ASSERT_NE(own, rows.end());
    const TStepModel plant = own->RefinedPlant();
    for (int p = 0; p < 4; ++p)
      EXPECT_NEAR(plant.Params[p], kDrivenPlant.Params[p], 1e-5 * kDrivenPlant.Params[p]) << p;
    RunIdentify(second, LogAt(test::RecordDriven(kDrivenPlant, c.Check, 0.01), 1.5f, c.CheckOut),
                c.Options, messages);
    const auto validation = Validate(state, rows, second);
    const TValidation* best = BestValidation(validation);
    ASSERT_NE(best, nullptr);
    EXPECT_GT(best->FitPercent, 99.9);
  }
}

// "Validierung laden…" after "Arbeitspunkt automatisch" normalises the other
// log at its own working point, as --offsets auto does.
TEST(CompareWorkingPoint, ValidationLoadedInTheWindowTakesItsOwnWorkingPoint) {
  TBlockState state, validation;
  TIdentifyOptions found;
  found.OffsetsAuto = true;
  TMessageCollector messages;
  const auto prbs = AfterRest(test::TInputKind::kPrbs, 3000, 100);
  RunIdentify(state, LogAt(test::RecordDriven(kDrivenPlant, prbs, 0.01), 1.5f, 4), found, messages);
  const auto rows = CompareAll(state, true);
  const std::string path = testing::TempDir() + "validation-working-point.csv";
  {
    const auto upDown = AfterRest(test::TInputKind::kUpDown, 3000, 100);
    const test::TDrivenRecording rec = test::RecordDriven(kDrivenPlant, upDown, 0.01);
    std::ofstream file(path);
    file.precision(9);
    for (size_t i = 0; i < rec.Time.size(); ++i)
      file << rec.Time[i] << ',' << -1 + rec.Input[i] << ',' << 7 + rec.Output[i] << '\n';
  }
  ASSERT_EQ(LoadValidationRecording(state, path, validation), "");
  EXPECT_EQ(validation.InOffsetEdit.GetValue(), -1);
  EXPECT_EQ(validation.OutOffsetEdit.GetValue(), 7);
  const std::vector<TValidation> results = Validate(state, rows, validation);
  const TValidation* best = BestValidation(results);
  ASSERT_NE(best, nullptr);
  EXPECT_GT(best->FitPercent, 99.9);
  std::remove(path.c_str());
}

TEST_F(CompareTest, JsonRowsAndBestFollowTheRanking) {
  Record({K::kPT2Tt, 1, {0.8, 4, 1, 2}}, 600, 40);
  const auto rows = CompareAll(state, true);
  nlohmann::ordered_json report;
  AddComparisonJson(report, rows);
  const auto& comparison = report["comparison"];
  ASSERT_EQ(comparison.size(), rows.size());
  double last = -1;
  bool errorSeen = false;
  for (const auto& row : comparison) {
    SCOPED_TRACE(row.dump());
    if (row.contains("error")) {
      errorSeen = true;
      EXPECT_FALSE(row.contains("params"));
      continue;
    }
    EXPECT_FALSE(errorSeen);
    const double fqs =
        row.contains("refined") ? row["refined"]["fqs"].get<double>() : row["fqs"].get<double>();
    EXPECT_GE(fqs, last);
    last = fqs;
  }
  EXPECT_TRUE(errorSeen);
  const auto& first = comparison.front();
  EXPECT_EQ(report["best"]["method"], first["method"]);
  EXPECT_EQ(report["best"]["params"], first["refined"]["params"]);
  EXPECT_EQ(report["best"]["fqs"], first["refined"]["fqs"]);
  EXPECT_NEAR(report["best"]["params"]["K"].get<double>(), 0.8, 1e-4);
}

TEST_F(CompareTest, FlatOrShortRecordingsGiveNoModelAndAMessage) {
  for (const int n : {10, 600}) {
    SCOPED_TRACE(n);
    Fill(
        n, [](int) { return 0.0L; }, 0.1L);
    const auto rows = CompareAll(state, true);
    EXPECT_TRUE(sink.Messages.empty());
    for (const TCompareRow& row : rows) {
      EXPECT_FALSE(row.HasModel) << row.Method;
      EXPECT_FALSE(row.Error.empty()) << row.Method;
    }
    nlohmann::ordered_json report;
    AddComparisonJson(report, rows);
    EXPECT_FALSE(report.contains("best"));
    for (const auto& row : report["comparison"]) EXPECT_TRUE(row.contains("error"));
    EXPECT_NE(ComparisonTable(rows).find(rows.front().Error), std::string::npos);
  }
}

TEST(SortRows, RefinedBeforeClassicFitNoValueAndNoModelLast) {
  auto row = [](const char* name, long double fqs, std::optional<long double> refined) {
    TCompareRow r;
    r.Method = name;
    r.HasModel = !std::isinf(fqs);
    r.Fit.FQS = fqs;
    if (refined) {
      r.Refinement = TRefineResult{};
      r.Refinement->Ok = !std::isinf(*refined);  // infinity stands for a refusal
      r.Refinement->Fit.FQS = *refined;
    }
    return r;
  };
  const long double inf = std::numeric_limits<long double>::infinity();
  std::vector<TCompareRow> rows{row("none", inf, {}),     row("classic", 1, {}),
                                row("refused", 0.7, inf), row("nan", NAN, {}),
                                row("refined", 3, 0.5),   row("none2", inf, {})};
  SortRows(rows);
  std::vector<std::string> order;
  for (const auto& r : rows) order.push_back(r.Method);
  EXPECT_EQ(order,
            (std::vector<std::string>{"refined", "refused", "classic", "nan", "none", "none2"}));
}

TEST_F(CompareTest, ConstructionsLieOnTheMethodsPoints) {
  Record({K::kPT2Tt, 1, {0.8, 4, 1, 2}}, 3000, 40);
  CompareAll(state, false);
  const TConstruction tangent = MethodConstruction(state, "Kuepfmueller");
  ASSERT_FALSE(tangent.Lines.empty());
  const double tu = static_cast<double>(state.TuEdit.GetValue());
  const double tg = static_cast<double>(state.TgEdit.GetValue());
  EXPECT_DOUBLE_EQ(tangent.Lines[0].T0, tu);
  EXPECT_DOUBLE_EQ(tangent.Lines[0].T1, tu + tg);
  EXPECT_NEAR(tangent.Lines[0].Y1, 0.8, 0.01);  // the tangent reaches the final value at Tu + Tg

  const TConstruction ptn = MethodConstruction(state, "PTn");
  ASSERT_EQ(ptn.Points.size(), 3u);
  EXPECT_EQ(ptn.Points[1].Label, "50 %");
  EXPECT_NEAR(ptn.Points[1].T, static_cast<double>(state.T50Edit.GetValue()), 0.02);

  const TConstruction naslin = MethodConstruction(state, "Naslin");
  EXPECT_EQ(naslin.Points.size(), 4u);
  EXPECT_TRUE(MethodConstruction(state, "Optimieren").Lines.empty());
}

// Every row's construction rule draws on a response each rule can read, and
// labels the points it marks.
TEST_F(CompareTest, EveryRowsConstructionDrawsItsPoints) {
  Record({K::kPT2Tt, 1, {0.8, 4, 1, 2}}, 3000, 40);
  const auto rows = CompareAll(state, false);
  for (const TMethod& method : Methods()) {
    SCOPED_TRACE(method.Name);
    const TConstruction c = MethodConstruction(state, method.Name);
    EXPECT_FALSE(c.Lines.empty() && c.Points.empty());
    for (const TConstructionPoint& point : c.Points) EXPECT_FALSE(point.Label.empty());
    if (method.Construction.Kind == TConstructionKind::kLevels) {
      EXPECT_EQ(c.Points.size(), method.Construction.Levels.size());
    }
    EXPECT_EQ(MethodCaption(method.Name), method.Caption);
  }
  EXPECT_EQ(rows.size(), Methods().size());
}

TEST_F(CompareTest, ConstructionOfPT2SMarksTheTwoMaxima) {
  Record({K::kPT2STt, 1, {1, 0.2, 1, 0}}, 3000, 40);
  CompareAll(state, false);
  const TConstruction c = MethodConstruction(state, "PT2S");
  ASSERT_EQ(c.Points.size(), 4u);
  EXPECT_EQ(c.Points[2].Label, "Mp1");
  const double mp1 = static_cast<double>(state.MP1Edit.GetValue());
  EXPECT_NEAR(c.Points[2].Y - c.Lines[0].Y0, mp1, 1e-3);
  EXPECT_NEAR(c.Points[1].T - c.Points[0].T, static_cast<double>(state.TauEdit.GetValue()), 0.01);
}

}  // namespace
}  // namespace velmora
