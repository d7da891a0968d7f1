#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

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

// The values of a method's own result fields.
std::vector<double> FieldValues(TBlockState& state, const TMethod& method) {
  std::vector<double> values;
  for (const TResultField& result : method.Fields.Results) {
    orb::TNumericEdit& field = result.Field.Get(state);
    if (auto* real = dynamic_cast<orb::TRealEdit*>(&field))
      values.push_back(static_cast<double>(real->GetValue()));
    if (auto* count = dynamic_cast<orb::TIntegerEdit*>(&field)) values.push_back(count->GetValue());
  }
  return values;
}

// A seed is of its row's structure, K = InEdit x KSEdit, and every other
// parameter (and P-Tn's n) is 0 or one of the method's own fields: a reader
// that takes another method's field, or the wrong structure, fails here.
TEST_F(MethodSeedsTest, EveryRowSeedsItsStructureFromItsOwnFields) {
  RunAll({K::kPT2Tt, 1, {0.8, 4, 1, 2}}, 3000, 40);
  const double k = static_cast<double>(state.InEdit.GetValue() * state.KSEdit.GetValue());
  for (const TMethod& method : Methods()) {
    SCOPED_TRACE(method.Name);
    ASSERT_NE(method.Seed, nullptr);
    const TStepModel seed = method.Seed(state);
    EXPECT_EQ(seed.Kind, method.Structure);
    EXPECT_EQ(seed.Params[0], k);
    const std::vector<double> own = FieldValues(state, method);
    const auto isOwn = [&](double value) {
      return value == 0 || std::find(own.begin(), own.end(), value) != own.end();
    };
    for (int32_t i = 1; i < seed.ParamCount(); ++i) EXPECT_TRUE(isOwn(seed.Params[i])) << i;
    if (seed.Order != 1) {
      EXPECT_TRUE(isOwn(seed.Order));
    }
  }
  // A method with a dead time of its own seeds it, one without seeds 0.
  EXPECT_EQ(FindMethod("Ormanns")->Seed(state).DeadTime(),
            static_cast<double>(state.TtOrmannEdit.GetValue()));
  EXPECT_EQ(FindMethod("PTn")->Seed(state).DeadTime(), 0);
}

// Every method that gives a model (all but P-T2S here) seeds a refinement that is at least as good;
// the methods fitting the plant's own structure reach its parameters.
TEST_F(MethodSeedsTest, EveryMethodSeedsARefinementOfItsOwnStructure) {
  const TStepModel truth{K::kPT2Tt, 1, {0.8, 4, 1, 2}};
  RunAll(truth, 3000, 40);
  for (const TMethod& row : Methods()) {
    SCOPED_TRACE(row.Name);
    const TStepModel seed = row.Seed(state);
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
  const TStepModel seed = FindMethod("Kuepfmueller")->Seed(state);
  EXPECT_EQ(seed.Kind, K::kIT1Tt);
  const TRefineResult r = RefineModel(seed, Time(), Output());
  ASSERT_TRUE(r.Ok) << r.Reason;
  EXPECT_NEAR(r.Model.Params[0], 0.5, 5e-6);
  EXPECT_NEAR(r.Model.Params[1], 2, 2e-5);
  EXPECT_NEAR(r.Model.DeadTime(), 0.5, 5e-6);
}

}  // namespace
}  // namespace velmora
