// The command frame's model curve on the normalised grid.
#include "identification/IdentTestSupport.h"
#include "identification/VelmoraFrame.h"

namespace velmora::test {
namespace {

// A long curve lands on the normalised grid, each sample the single nearest to
// the model's extended-precision response.
TEST_F(TIdentFixture, ModelCurveLiesOnTheNormalisedGrid) {
  Fill(
      1 << 17, [](int i) { return i; }, 0.5L);
  const TClosedModel model = TPT1TtModel{2, 100, 5000};
  ASSERT_TRUE(BuildModelCurve(state, model));
  ASSERT_EQ(state.FModelOutput.Count(), 1 << 17);
  ASSERT_EQ(state.FModelTime.Count(), 1 << 17);
  for (int32_t i : {0, 199, 200, 201, 1000, (1 << 17) - 1}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(state.FModelTime[i], state.FNormTime[i]);
    EXPECT_EQ(state.FModelOutput[i], static_cast<float>(ModelResponse(model, state.FNormTime[i])));
  }
}

}  // namespace
}  // namespace velmora::test
