// `velmora identify --smooth`: the option's values, and the keys it adds to the
// JSON report.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "tools/velmora/VelmoraCommandLine.h"
#include "tools/velmora/VelmoraIdentify.h"

namespace velmora {
namespace {

TEST(SmoothOption, Values) {
  struct TRow {
    const char* Text;
    bool Valid;
    std::optional<int32_t> Smooth;
  };
  const TRow rows[] = {
      {"off", true, std::nullopt},
      {"auto", true, kAutoWidth},
      {"1", true, 1},
      {"25", true, 25},
      {"0", false, {}},
      {"-3", false, {}},
      {"2.5", false, {}},
      {"", false, {}},
      {"Auto", false, {}},
      {"99999999999", false, {}},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Text);
    std::optional<int32_t> smooth = 7;
    EXPECT_EQ(ParseSmoothing(row.Text, smooth), row.Valid);
    if (row.Valid) {
      EXPECT_EQ(smooth, row.Smooth);
    }
  }
}

// A lag of gain 2 with white noise of deviation 0.02.
std::vector<TRecordingRow> NoisyStep() {
  std::mt19937 random(3);
  std::normal_distribution<double> noise(0, 0.02);
  std::vector<TRecordingRow> rows;
  for (int i = 0; i < 400; ++i) {
    const long double t = 0.05L * i;
    rows.push_back({t, 1, 2 * (1 - std::exp(-t / 2)) + noise(random), 0});
  }
  return rows;
}

TEST(SmoothOption, ReportsNoiseAndSmoothingAfterTheFields) {
  for (bool smooth : {false, true}) {
    SCOPED_TRACE(smooth ? "auto" : "off");
    TIdentifyOptions options;
    if (smooth) options.Smooth = kAutoWidth;
    TBlockState state;
    TMessageCollector messages;
    const auto rows = NoisyStep();
    RunIdentify(
        state, [&](IRecordingSink& sink) { SendRows(rows, sink); }, options, messages);
    const nlohmann::ordered_json report = JsonReport(state, messages);
    std::vector<std::string> keys;
    for (const auto& item : report.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"recorded", "normalised", "model_points", "messages",
                                              "radio", "fields", "noise", "smoothing"}));
    EXPECT_FALSE(report["fields"].contains("NoiseEdit"));
    EXPECT_NEAR(report["noise"]["sigma"].get<double>(), 0.02, 0.003);
    EXPECT_NEAR(report["noise"]["relative"].get<double>(),
                report["noise"]["sigma"].get<double>() / 2, 1e-3);
    EXPECT_EQ(report["smoothing"]["on"], smooth);
    EXPECT_EQ(report["smoothing"]["width"].get<int>() > 1, smooth);
    const std::string text = TextReport(state, messages, options);
    EXPECT_EQ(text.find("Rauschen:") != std::string::npos, smooth) << text;
  }
}

// --measured on the mirror image of the lag: the hint in the JSON report under
// "hints" and in the text report, the gain negative; without it, no hints.
TEST(MeasuredOption, FallingResponseIsMirroredWithAHint) {
  auto rows = NoisyStep();
  for (TRecordingRow& row : rows) row.Output = -row.Output;
  for (bool measured : {false, true}) {
    SCOPED_TRACE(measured ? "measured" : "plain");
    TIdentifyOptions options;
    options.Measured = measured;
    TBlockState state;
    TMessageCollector messages;
    RunIdentify(
        state, [&](IRecordingSink& sink) { SendRows(rows, sink); }, options, messages);
    const nlohmann::ordered_json report = JsonReport(state, messages);
    EXPECT_EQ(report.contains("hints"), measured);
    if (!measured) continue;
    EXPECT_EQ(report["hints"], nlohmann::ordered_json::array({"negative Verstärkung"}));
    EXPECT_NEAR(static_cast<double>(state.KSEdit.GetValue()), -2, 0.05);
    EXPECT_NE(TextReport(state, messages, options).find("Hinweis:       negative Verstärkung"),
              std::string::npos);
  }
}

}  // namespace
}  // namespace velmora
