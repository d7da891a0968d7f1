#include "refine/RefineSeeds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "RefineCases.h"
#include "identification/IdentTestSupport.h"
#include "identification/VelmoraIdent.h"
#include "identification/VelmoraMethods.h"
#include "refine/RefineFit.h"

namespace velmora {
namespace {

using K = TStructureKind;

class MethodSeedsTest : public test::TIdentFixture {
 protected:
  // The analysis and all eight methods on an exact response of `truth`.
  void RunAll(const TStepModel& truth, int n, double duration) {
    Fill(
        n, [&](int i) { return StepResponse(truth, duration * i / (n - 1)); }, duration / (n - 1));
    AnalyzeButtonClick(state);
    for (const TMethod& method : Methods()) method.Click(state);
  }
  std::span<const float> Time() const {
    return {state.FNormTime.Data(), static_cast<size_t>(state.FNormTime.Count())};
  }
  std::span<const float> Output() const {
    return {state.FNormOutput.Data(), static_cast<size_t>(state.FNormOutput.Count())};
  }
};

TEST_F(MethodSeedsTest, RowsInCommandLineOrderReadTheirMethodsFields) {
  const char* order[] = {"Kuepfmueller", "Strejc", "PTn",     "PT2S",
                         "TuTg",         "Naslin", "Ormanns", "ThalLarsen"};
  ASSERT_EQ(MethodSeeds().size(), 8u);
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_STREQ(MethodSeeds()[i].Method, order[i]);
    EXPECT_EQ(FindMethodSeed(order[i]), &MethodSeeds()[i]);
  }
  EXPECT_EQ(FindMethodSeed("Optimieren"), nullptr);

  RunAll({K::kPT2Tt, 1, {0.8, 4, 1, 2}}, 3000, 40);
  const double k = static_cast<double>(state.InEdit.GetValue() * state.KSEdit.GetValue());
  const TStepModel ormanns = FindMethodSeed("Ormanns")->Read(state);
  EXPECT_EQ(ormanns.Kind, K::kPT2Tt);
  EXPECT_EQ(ormanns.Params,
            (std::array<double, 4>{k, static_cast<double>(state.T1OrmannEdit.GetValue()),
                                   static_cast<double>(state.T2OrmannEdit.GetValue()),
                                   static_cast<double>(state.TtOrmannEdit.GetValue())}));
  const TStepModel ptn = FindMethodSeed("PTn")->Read(state);
  EXPECT_EQ(ptn.Order, state.nEdit.GetValue());
  EXPECT_EQ(ptn.Params[1], static_cast<double>(state.TaEdit.GetValue()));
  EXPECT_EQ(ptn.DeadTime(), 0);
  for (const TMethodSeed& row : MethodSeeds()) EXPECT_EQ(row.Read(state).Kind, row.Structure);
}

// Every method that gives a model (all but P-T2S here) seeds a refinement that is at least as good;
// the methods fitting the plant's own structure reach its parameters.
TEST_F(MethodSeedsTest, EveryMethodSeedsARefinementOfItsOwnStructure) {
  const TStepModel truth{K::kPT2Tt, 1, {0.8, 4, 1, 2}};
  RunAll(truth, 3000, 40);
  for (const TMethodSeed& row : MethodSeeds()) {
    SCOPED_TRACE(row.Method);
    const TStepModel seed = row.Read(state);
    const TRefineResult r = RefineModel(seed, Time(), Output());
    if (row.Structure == K::kPT2STt) {  // no oscillation, so no model: its fields hold 0
      EXPECT_EQ(r.Reason, kRefineInvalidSeedText);
      continue;
    }
    ASSERT_TRUE(r.Ok) << r.Reason;
    // Tu/Tg refuses this plant and leaves lags of 0, a seed without a curve.
    const long double seedFqs = MeasureFit(seed, Time(), Output()).FQS;
    if (std::isfinite(seedFqs)) {
      EXPECT_LE(r.Fit.FQS, seedFqs);
    }
    if (row.Structure == K::kPT2Tt) {
      const double t1 = std::max(r.Model.Params[1], r.Model.Params[2]);
      const double t2 = std::min(r.Model.Params[1], r.Model.Params[2]);
      EXPECT_NEAR(t1, 4, 4e-5);
      EXPECT_NEAR(t2, 1, 1e-5);
      EXPECT_NEAR(r.Model.DeadTime(), 2, 2e-5);
    }
  }
}

TEST_F(MethodSeedsTest, KuepfmuellerOnAPlantWithoutSelfRegulationSeedsAnIT1) {
  const TStepModel truth{K::kIT1Tt, 1, {0.5, 2, 0.5}};
  RunAll(truth, 600, 30);
  ASSERT_TRUE(state.Type2RB);
  const TStepModel seed = FindMethodSeed("Kuepfmueller")->Read(state);
  EXPECT_EQ(seed.Kind, K::kIT1Tt);
  const TRefineResult r = RefineModel(seed, Time(), Output());
  ASSERT_TRUE(r.Ok) << r.Reason;
  EXPECT_NEAR(r.Model.Params[0], 0.5, 5e-6);
  EXPECT_NEAR(r.Model.Params[1], 2, 2e-5);
  EXPECT_NEAR(r.Model.DeadTime(), 0.5, 5e-6);
}

}  // namespace
}  // namespace velmora
