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

// The recordings as the check takes them, then longer and shorter ones and
// ones with a longer lead before the step.
TEST(VelmoraMeasuredAnalysis, SmoothedRecordingsGiveTypeAndGain) {
  struct TRow {
    const char* Name;
    test::TRecordingShape Shape;
  };
  for (const TRow& row :
       {TRow{"as generated", {1, 10}}, TRow{"2.5 times as long", {2.5L, 10}},
        TRow{"0.7 times as long", {0.7L, 10}}, TRow{"a quarter before the step", {1, 4}}}) {
    SCOPED_TRACE(row.Name);
    const test::TAnalysisRates rates =
        test::MeasureAnalysisRates(SmoothNormalisedOutput, 12, row.Shape);
    ::testing::Test::RecordProperty(std::string(row.Name) + ": type",
                                    std::to_string(rates.TypeRate()));
    ::testing::Test::RecordProperty(std::string(row.Name) + ": mit Ausgleich",
                                    std::to_string(rates.SelfRegulatingRate()));
    ::testing::Test::RecordProperty(std::string(row.Name) + ": gain",
                                    std::to_string(rates.GainRate()));
    EXPECT_GE(rates.TypeRate(), 0.95) << Summary(rates);
    EXPECT_GE(rates.GainRate(), 0.95) << Summary(rates);
  }
}

}  // namespace
}  // namespace velmora
