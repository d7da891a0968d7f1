// In measured mode a refusal says why beside its usual text; without it the
// text stands alone.
#include <cmath>

#include "identification/IdentTestSupport.h"
#include "identification/VelmoraIdent.h"

namespace velmora::test {
namespace {

struct TReasonCase {
  const char* Name;
  void (*Click)(TBlockState&);
  std::function<long double(int)> Output;
  const char* Text;    // the message without measured mode
  const char* Reason;  // a part of what measured mode adds
};

class RefusalReason : public TIdentFixture, public ::testing::WithParamInterface<TReasonCase> {};

TEST_P(RefusalReason, FollowsTheTextInMeasuredModeOnly) {
  const TReasonCase& c = GetParam();
  for (const bool measured : {false, true}) {
    SCOPED_TRACE(measured ? "measured" : "plain");
    sink.Messages.clear();
    Fill(400, c.Output, 0.1L);
    SetGain(1, 1);
    state.MeasuredMode = measured;
    c.Click(state);
    ASSERT_EQ(sink.Messages.size(), 1u);
    if (!measured) {
      EXPECT_EQ(sink.Messages[0], c.Text);
    } else {
      EXPECT_EQ(sink.Messages[0].rfind(std::string(c.Text) + " ", 0), 0u) << sink.Messages[0];
      EXPECT_NE(sink.Messages[0].find(c.Reason), std::string::npos) << sink.Messages[0];
    }
  }
}

// The remaining deviation e^(-t/tc) of a lag at sample i (t = 0.1 i).
long double Lag(int i, long double tc) {
  return std::exp(-i * 0.1L / tc);
}

INSTANTIATE_TEST_SUITE_P(
    Methods, RefusalReason,
    ::testing::Values(
        // A response still at its start never passes 20 % of a last value of 0.
        TReasonCase{"StrejcWithoutFinalValue", Button11Click, [](int) { return 0.0L; },
                    "Parameter konnten nicht ermittelt werden.", "Der letzte Wert ist 0"},
        // A rise within two samples puts 20 % and 80 % on the same sample.
        TReasonCase{"StrejcOnAJump", Button11Click,
                    [](int i) { return i == 0   ? 0.0L
                                       : i == 1 ? 0.5L
                                                : 1.0L; },
                    "Parameter konnten nicht ermittelt werden.", "fallen zusammen"},
        // An overshoot reaches its maximum long before the middle of the record.
        TReasonCase{"NaslinOnAnOvershoot", NaslinButtonClick,
                    [](int i) { return 1 - std::exp(-i * 0.02L) * std::cos(i * 0.2L); },
                    kNumericalText, "schwingt über"},
        // A start steeper than the slow lag alone leaves no fast decay to measure.
        TReasonCase{"NaslinOnASteepStart", NaslinButtonClick,
                    [](int i) { return 1 - 0.7L * Lag(i, 5) - 0.3L * Lag(i, 1); }, kNumericalText,
                    "erster Ordnung"}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace velmora::test
