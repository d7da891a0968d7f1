// The command frame's model curve: on the normalised grid, on the calling thread.
#include <atomic>
#include <thread>

#include "identification/IdentTestSupport.h"
#include "identification/VelmoraFrame.h"

namespace velmora::test {
namespace {

// A block inside a host starts no threads, however long the curve.
TEST_F(TIdentFixture, ModelCurveIsComputedOnTheCallingThread) {
  Fill(
      1 << 17, [](int i) { return i; }, 0.5L);
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<int> elsewhere = 0;
  ASSERT_TRUE(BuildModelCurve(state, [&](long double t) {
    elsewhere += std::this_thread::get_id() != caller;
    return 2 * t;
  }));
  EXPECT_EQ(elsewhere, 0);
  ASSERT_EQ(state.FModelOutput.Count(), 1 << 17);
  EXPECT_EQ(state.FModelTime.Count(), 1 << 17);
  EXPECT_EQ(state.FModelOutput[1000], 1000.0f);
}

}  // namespace
}  // namespace velmora::test
