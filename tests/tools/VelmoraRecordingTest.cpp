#include "tools/velmora/VelmoraRecording.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

namespace velmora {
namespace {

TEST(ParseRecording, SeparatorsCommentsAndHeader) {
  const auto rows = ParseRecording(
      "# comment\n\n"
      "time;input;output\n"
      "0, 1, 2\n"
      "0.5;1.5;-2e-3\r\n"
      "1\t2 3 4\n");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].Time, 0.5L);
  EXPECT_EQ(rows[1].Output, -2e-3L);
  EXPECT_EQ(rows[0].Enable, 0);
  EXPECT_EQ(rows[2].Enable, 4);
}

TEST(ParseRecording, NonFiniteValuesAreData) {
  const auto rows = ParseRecording("0 nan inf\n1 -inf 1\n");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_TRUE(std::isnan(rows[0].Input));
  EXPECT_TRUE(std::isinf(rows[1].Input));
}

TEST(ParseRecording, ErrorsNameTheLine) {
  struct Case {
    const char* name;
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"second header", "t y u\nt y u\n", "line 2: not a number"},
      {"too few columns", "0 1\n", "line 1: expected 3 or 4 columns"},
      {"too many columns", "0 1 2 3 4\n", "line 1: expected 3 or 4 columns"},
      {"comma decimal", "0 1 2\n0 1,5 2 3 4\n", "line 2: expected 3 or 4 columns"},
      {"text after header", "a b c\n0 1 x\n", "line 2: not a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      ParseRecording(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const ERecordingError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
    }
  }
}

TEST(ParseNumber, IgnoresTheProcessLocale) {
  const char* old = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  long double value = 0;
  EXPECT_TRUE(ParseNumber("1.5", value));
  EXPECT_EQ(value, 1.5L);
  EXPECT_FALSE(ParseNumber("1,5", value));
  EXPECT_FALSE(ParseNumber("", value));
  if (old) std::setlocale(LC_NUMERIC, "C");
}

TEST(DemoRecording, IsAParsableStepResponse) {
  const auto rows = ParseRecording(DemoRecording());
  ASSERT_EQ(rows.size(), 800u);
  EXPECT_EQ(rows.front().Output, 0);
  EXPECT_NEAR(static_cast<double>(rows.back().Output), 2.0, 1e-3);
}

}  // namespace
}  // namespace velmora
