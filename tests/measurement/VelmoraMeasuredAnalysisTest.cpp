// The plant analysis, unchanged, on noisy recordings whose normalised output
// the smoother has prepared: the plant type and the gain must come out right
// on nearly every recording.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "measurement/MeasuredRecordings.h"
#include "measurement/VelmoraSmooth.h"

namespace velmora {
namespace {

void SmoothNormalisedOutput(TBlockState& state) {
  orb::TSingleList smoothed;
  SmoothResponse(state.FNormOutput, smoothed);
  state.FNormOutput.Assign(smoothed);
}

std::string Summary(const test::TAnalysisRates& rates) {
  std::string text = "type " + std::to_string(rates.TypeRate()) + ", self-regulating " +
                     std::to_string(rates.SelfRegulatingRate()) + ", gain " +
                     std::to_string(rates.GainRate()) + " of " + std::to_string(rates.Recordings) +
                     "; failed:";
  for (const std::string& failure : rates.Failures) text += "\n  " + failure;
  return text;
}

TEST(VelmoraMeasuredAnalysis, SmoothedRecordingsGiveTypeAndGain) {
  const test::TAnalysisRates rates = test::MeasureAnalysisRates(SmoothNormalisedOutput, 12);
  ::testing::Test::RecordProperty("type_rate", std::to_string(rates.TypeRate()));
  ::testing::Test::RecordProperty("gain_rate", std::to_string(rates.GainRate()));
  EXPECT_GE(rates.TypeRate(), 0.95) << Summary(rates);
  EXPECT_GE(rates.GainRate(), 0.95) << Summary(rates);
}

}  // namespace
}  // namespace velmora
