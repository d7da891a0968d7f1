#include "refine/RefineArx.h"

#include <gtest/gtest.h>

#include <cmath>

#include "RefineCases.h"
#include "refine/RefineFit.h"

namespace velmora {
namespace {

using K = TStructureKind;
using test::TInputKind;

TEST(IsSingleStepTest, TellsAStepFromOtherInputs) {
  struct TRow {
    const char* Name;
    std::vector<float> Input;
    bool Step;
    int32_t Index;
  };
  const TRow rows[] = {
      {"step at 1", {0, 1, 1, 1, 1}, true, 1},
      {"constant", {2, 2, 2}, true, 0},
      {"noisy step", {0.02f, -0.03f, 1.04f, 0.97f, 1.0f}, true, 2},
      {"not a number: left to the methods", {0, 1, NAN, 0}, true, 0},
      {"empty", {}, true, 0},
      {"ramp", test::MakeInput(TInputKind::kRamp, 20), false, 2},
      {"up and down", test::MakeInput(TInputKind::kUpDown, 20), false, 1},
      {"three steps", test::MakeInput(TInputKind::kThreeSteps, 30), false, 1},
      {"PRBS", test::MakeInput(TInputKind::kPrbs, 60), false, 1},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    int32_t index = -1;
    EXPECT_EQ(IsSingleStep(row.Input, index), row.Step);
    if (row.Step) {
      EXPECT_EQ(index, row.Index);
    }
  }
}

struct TPlant {
  const char* Name;
  TStepModel Truth;
};

const TPlant kPlants[] = {
    {"P-T1-Tt", {K::kPT1Tt, 1, {2, 3, 0.73}}},
    {"P-T2-Tt", {K::kPT2Tt, 1, {0.8, 2.5, 0.9, 1.17}}},
    {"P-T2S-Tt", {K::kPT2STt, 1, {1.5, 0.3, 1.2, 0.64}}},
};

const TInputKind kInputs[] = {TInputKind::kRamp, TInputKind::kUpDown, TInputKind::kThreeSteps,
                              TInputKind::kPrbs};

// The start of the structure from ARX, refined against the recorded input.
TRefineResult RefineFromArx(K kind, const test::TDrivenRecording& rec) {
  const auto starts = ArxStarts(rec.Time, rec.Input, rec.Output);
  for (size_t i = 0; i < starts.size(); ++i) {
    if (kArxStructures[i] != kind) continue;
    EXPECT_TRUE(starts[i].has_value());
    if (!starts[i]) break;
    TRefineOptions options;
    options.Input = rec.Input;
    return RefineModel(*starts[i], rec.Time, rec.Output, options);
  }
  return {};
}

// Exact recordings: no classic method can run, and the ARX start alone leads
// to the true parameters.
TEST(ArxStartTest, ExactRecordingsGiveTheTrueParameters) {
  for (const TPlant& plant : kPlants) {
    for (const TInputKind input : kInputs) {
      SCOPED_TRACE(std::string(plant.Name) + " input " + std::to_string(static_cast<int>(input)));
      const auto rec = test::RecordDriven(plant.Truth, test::MakeInput(input, 600, 40), 0.05);
      const TRefineResult r = RefineFromArx(plant.Truth.Kind, rec);
      ASSERT_TRUE(r.Ok) << r.Reason;
      for (int p = 0; p < plant.Truth.ParamCount(); ++p)
        EXPECT_NEAR(r.Model.Params[p], plant.Truth.Params[p],
                    5e-6 * std::fabs(plant.Truth.Params[p]))
            << StructureInfo(plant.Truth.Kind).ParamNames[p];
    }
  }
}

// With white noise the fit reaches the noise floor, and the intervals hold the
// true values; the residuals of the true structure are white.
TEST(ArxStartTest, NoisyRecordingsReachTheNoiseFloorWithHonestIntervals) {
  int inside = 0, total = 0;
  for (const TPlant& plant : kPlants) {
    for (const TInputKind input : kInputs) {
      SCOPED_TRACE(std::string(plant.Name) + " input " + std::to_string(static_cast<int>(input)));
      const auto rec =
          test::RecordDriven(plant.Truth, test::MakeInput(input, 3000, 150), 0.01, 0.02, 5);
      const TRefineResult r = RefineFromArx(plant.Truth.Kind, rec);
      ASSERT_TRUE(r.Ok) << r.Reason;
      EXPECT_LT(r.Fit.FQS, 1.2 * rec.NoiseFloor);
      EXPECT_LE(r.Whiteness.LagsOutside, kWhitenessLagsAllowed);
      for (int p = 0; p < plant.Truth.ParamCount(); ++p) {
        EXPECT_GT(r.Ci95[p], 0);
        inside += std::fabs(r.Model.Params[p] - plant.Truth.Params[p]) <= r.Ci95[p];
        ++total;
      }
    }
  }
  EXPECT_GE(inside, 0.85 * total);
}

// A structure that misses a lag leaves coloured residuals.
TEST(ArxStartTest, MissingLagShowsInTheResiduals) {
  const auto rec = test::RecordDriven(kPlants[1].Truth,
                                      test::MakeInput(TInputKind::kPrbs, 3000, 60), 0.01, 0.005, 5);
  const TRefineResult r = RefineFromArx(K::kPT1Tt, rec);
  ASSERT_TRUE(r.Ok) << r.Reason;
  EXPECT_GT(r.Whiteness.LagsOutside, kWhitenessLagsAllowed);
  ASSERT_EQ(r.Whiteness.Lags.size(), static_cast<size_t>(kWhitenessLags));
}

TEST(ArxStartTest, ConstantInputGivesNoStart) {
  const auto rec = test::RecordDriven(kPlants[0].Truth, std::vector<float>(200, 0.0f), 0.05);
  for (const auto& start : ArxStarts(rec.Time, rec.Input, rec.Output))
    EXPECT_FALSE(start.has_value());
}

}  // namespace
}  // namespace velmora
