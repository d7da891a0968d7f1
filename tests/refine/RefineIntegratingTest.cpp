// A plant without self-regulation from its raw response: the seed from the
// final asymptote, and the refinement that takes it to the plant.
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "refine/RefineFit.h"
#include "refine/RefineIntegrating.h"
#include "refine/RefineModels.h"

namespace velmora {
namespace {

struct TSamples {
  std::vector<float> Time, Output;
};

TSamples Ramp(const TStepModel& truth, double duration, double noise) {
  TSamples s;
  std::mt19937 random(5);
  std::normal_distribution<double> gauss(0, noise);
  for (int i = 0; i < 800; ++i) {
    const double t = duration * i / 799;
    s.Time.push_back(static_cast<float>(t));
    s.Output.push_back(static_cast<float>(StepResponse(truth, t) + gauss(random)));
  }
  return s;
}

TEST(IntegratingFit, TheAsymptoteSeedsAndTheRefinementFindsThePlant) {
  // 1.2 e^(-1.5 s) / (s (1 + 3 s)): its end runs on 1.2 (t - 4.5).
  const TStepModel truth{TStructureKind::kIT1Tt, 1, {1.2, 3, 1.5}};
  for (const double noise : {0.0, 0.2}) {
    SCOPED_TRACE(noise);
    const TSamples s = Ramp(truth, 40, noise);
    const auto seed = IntegratingSeed(s.Time, s.Output);
    ASSERT_TRUE(seed);
    EXPECT_EQ(seed->Kind, TStructureKind::kIT1Tt);
    EXPECT_NEAR(seed->Params[0], 1.2, 0.02);
    EXPECT_NEAR(seed->Params[1] + seed->Params[2], 4.5, noise > 0 ? 0.5 : 0.05);
    const TRefineResult r = RefineModel(*seed, s.Time, s.Output);
    ASSERT_TRUE(r.Ok) << r.Reason;
    const double tolerance = noise > 0 ? 0.03 : 1e-4;
    EXPECT_NEAR(r.Model.Params[0], 1.2, tolerance * 1.2);
    EXPECT_NEAR(r.Model.Params[1], 3, tolerance * 3 * 3);
    EXPECT_NEAR(r.Model.Params[2], 1.5, tolerance * 1.5 * 3);
  }
}

TEST(IntegratingFit, NoSeedWithoutARisingEnd) {
  const TSamples settled = Ramp({TStructureKind::kPT1Tt, 1, {-1, 1, 0}}, 20, 0);
  EXPECT_FALSE(IntegratingSeed(settled.Time, settled.Output));
  const std::vector<float> few{0, 1, 2};
  EXPECT_FALSE(IntegratingSeed(few, few));
}

}  // namespace
}  // namespace velmora
