#include "refine/RefineModels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "RefineCases.h"
#include "components/OrbMessages.h"

namespace velmora {
namespace {

constexpr int kPoints = 1001;
constexpr double kDuration = 50;
constexpr double kStep = kDuration / (kPoints - 1);

// The block's own simulation of the structure's transfer function agrees with
// the closed form wherever the dead time lies on the grid.
TEST(StepResponseTest, AgreesWithTheSimulationOfItsTransferFunction) {
  for (int steps : {0, 7, 150}) {
    for (const auto& c : test::ModelCases(steps * kStep)) {
      SCOPED_TRACE(c.Name + " dead time steps " + std::to_string(steps));
      orb::TSingleList time, output;
      bool overflow = false;
      const auto result = orb::SimulateModel(ToTransferModel(ToRational(c.Model)), kPoints, time,
                                             kDuration, output, overflow);
      ASSERT_EQ(result, orb::TSimulResult::kCompleted);
      const double scale = c.Model.Kind == TStructureKind::kIT1Tt ? c.Model.Params[0] * kDuration
                                                                  : std::fabs(c.Model.Params[0]);
      double worst = 0;
      for (int i = 0; i < kPoints; ++i)
        worst = std::max(worst, std::fabs(StepResponse(c.Model, i * kStep) - output[i]));
      EXPECT_LT(worst, 2e-6 * scale);
    }
  }
}

TEST(StepResponseTest, DerivativesMatchCentralDifferences) {
  for (const auto& c : test::ModelCases(1.25)) {
    SCOPED_TRACE(c.Name);
    const int count = c.Model.ParamCount();
    for (double t : {1.3, 2.0, 4.0, 9.0, 25.0}) {
      double grad[kMaxModelParams];
      StepResponse(c.Model, t, grad);
      for (int k = 0; k < count; ++k) {
        const double h = 1e-6 * std::max(1.0, std::fabs(c.Model.Params[k]));
        TStepModel up = c.Model, down = c.Model;
        up.Params[k] += h;
        down.Params[k] -= h;
        const double numeric = (StepResponse(up, t) - StepResponse(down, t)) / (2 * h);
        EXPECT_NEAR(grad[k], numeric, 1e-6 * std::max(1.0, std::fabs(numeric)))
            << StructureInfo(c.Model.Kind).ParamNames[k] << " at t = " << t;
      }
    }
  }
}

TEST(StepResponseTest, IsZeroUpToTheDeadTimeAndReachesTheGain) {
  for (const auto& c : test::ModelCases(2.5)) {
    SCOPED_TRACE(c.Name);
    double grad[kMaxModelParams] = {1, 1, 1, 1};
    EXPECT_EQ(StepResponse(c.Model, 2.5, grad), 0);
    EXPECT_EQ(StepResponse(c.Model, 0, grad), 0);
    for (int k = 0; k < c.Model.ParamCount(); ++k) EXPECT_EQ(grad[k], 0);
    if (c.Model.Kind != TStructureKind::kIT1Tt) {
      EXPECT_NEAR(StepResponse(c.Model, 2000), c.Model.Params[0], 1e-9);
    }
  }
}

TEST(ToRationalTest, CoefficientsFromTheLowestPower) {
  const TPlantTransfer pt3 = ToRational({TStructureKind::kPT3Tt, 1, {2, 3, 1, 0.5}});
  EXPECT_EQ(pt3.Num, (std::vector<double>{2}));
  EXPECT_EQ(pt3.Den, (std::vector<double>{1, 5, 7, 3}));  // (1 + 3 s)(1 + s)^2
  EXPECT_EQ(pt3.DeadTime, 0.5);
  const TPlantTransfer it1 = ToRational({TStructureKind::kIT1Tt, 1, {0.5, 2, 0}});
  EXPECT_EQ(it1.Den, (std::vector<double>{0, 1, 2}));
  const TPlantTransfer pt2s = ToRational({TStructureKind::kPT2STt, 1, {2, 0.2, 0.5, 0}});
  EXPECT_EQ(pt2s.Den, (std::vector<double>{1, 0.8, 4}));
}

}  // namespace
}  // namespace velmora
