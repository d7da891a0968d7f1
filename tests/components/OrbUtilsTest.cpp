#include "components/OrbUtils.h"

#include "components/CommaLocale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <locale.h>

#include "components/OrbConfig.h"

namespace orb {
namespace {

struct TRow {
  const char* Format;
  long double Value;
  const char* Expected;
};

void ExpectRows(std::initializer_list<TRow> rows) {
  for (const TRow& row : rows) {
    EXPECT_EQ(StrFormat(row.Format, row.Value), row.Expected)
        << row.Format << " of " << static_cast<double>(row.Value);
  }
}

TEST(StrFormat, GeneralSwitchesBetweenFixedAndExponent) {
  ExpectRows({
      {"%.4g", 1.23456L, "1.235"},
      {"%.4g", 12345, "1.235E4"},
      {"%.4g", 0.000123456L, "0.0001235"},
      {"%.4g", 0.00001L, "1E-5"},
      {"%.4g", 1000, "1000"},
      {"%.4g", 0.0001L, "0.0001"},
      {"%.4g", 0.00009999L, "9.999E-5"},
      {"%.4g", 9999, "9999"},
      {"%.4g", 10000, "1E4"},
      {"%.4g", -1.23456L, "-1.235"},
      {"%.4g", 0, "0"},
      {"%.4g", -0.0L, "0"},
      {"%.4g", 1.5L, "1.5"},
      {"%.3g", 0.001234L, "0.00123"},
      {"%8.3g", 12.345L, "    12.3"},
      {"%12.4g", 2.71828L, "       2.718"},
      {"%g", 0.1L, "0.1"},
      {"%g", 1.0L / 3, "0.333333333333333"},
      {"%g", 123456789012345678.0L, "1.23456789012346E17"},
      {"%.19g", 1.0L / 3, "0.333333333333333"},
      {"%.18g", 1.0L / 3, "0.333333333333333333"},
      {"%.18g", 0.1L, "0.1"},
      {"%.0g", 1.25L, "1.3"},
      {"%.1g", 1.25L, "1.3"},
      {"%G", 1.5E20L, "1.5E20"},
  });
}

TEST(StrFormat, RoundsUpIntoTheNextDecade) {
  ExpectRows({
      {"%.4g", 9.9995L, "10"},
      {"%.3g", 999.5L, "1E3"},
      {"%.3g", 99.95L, "100"},
      {"%.4g", 99995, "1E5"},
      {"%.4g", 0.000099995L, "0.0001"},
      {"%.4e", 9.9995L, "1.000E+001"},
      {"%.2f", 999.995L, "1000.00"},
      {"%.0f", 9.5L, "10"},
      {"%.2f", 0.005L, "0.01"},
  });
}

TEST(StrFormat, TiesRoundAwayFromZeroAtEveryPrecision) {
  for (int p = 2; p <= 17; ++p) {
    // 1.0...05 with the 5 in the digit after the p-th one.
    const std::string tie = "1." + std::string(p - 1, '0') + "5";
    const std::string up = "1." + std::string(p - 2, '0') + "1";
    const long double value = std::strtold(tie.c_str(), nullptr);
    EXPECT_EQ(StrFormat("%.*g", p, value), up) << tie;
    EXPECT_EQ(StrFormat("%.*g", p, -value), "-" + up) << tie;
    EXPECT_EQ(StrFormat("%.*e", p, value), up + "E+000") << tie;
    EXPECT_EQ(StrFormat("%.*f", p - 1, value), up) << tie;
  }
  ExpectRows({
      {"%.0f", 0.5L, "1"},
      {"%.0f", 2.5L, "3"},
      {"%.0f", -2.5L, "-3"},
      {"%.2f", 0.125L, "0.13"},
      {"%.2f", 1.005L, "1.01"},
      {"%.2g", 0.125L, "0.13"},
  });
}

TEST(StrFormat, ExpandsTo18DigitsBeforeRounding) {
  // 0.1449999999999999999 becomes 0.145000000000000000 first, then 0.15.
  ExpectRows({
      {"%.2g", 0.1449999999999999999L, "0.15"},
      {"%.2f", 0.0049999999999999999999L, "0.01"},
      {"%.2g", 0.14499999999999999L, "0.14"},
  });
}

TEST(StrFormat, Exponent) {
  ExpectRows({
      {"%.4e", 12345, "1.235E+004"},
      {"%e", 1, "1.00000000000000E+000"},
      {"%.1e", 1, "1.0E+000"},
      {"%.4e", 0, "0.000E+000"},
      {"%.4e", 0.00123456L, "1.235E-003"},
      {"%16.12e", -0.5L, "-5.00000000000E-001"},
      {"%12.3e", 1.0E100L, "   1.00E+100"},
  });
}

TEST(StrFormat, Fixed) {
  ExpectRows({
      {"%f", 1.5L, "1.50"},
      {"%.19f", 1.5L, "1.50"},
      {"%.0f", 1.4L, "1"},
      {"%.3f", -0.0004L, "0.000"},
      {"%.2f", 0.004L, "0.00"},
      {"%.2f", 0, "0.00"},
      {"%.18f", 0.1L, "0.100000000000000000"},
      {"%.3f", -12.34567L, "-12.346"},
      {"%.2f", 123456789012.345L, "123456789012.35"},
      {"%.2f", 999999999999999999.0L, "999999999999999999.00"},
      {"%.2f", 1.0E18L, "1E18"},
      {"%.2f", 1.5E18L, "1.5E18"},
      {"%.2f", -1.0E19L, "-1E19"},
      {"%f", 123456789012345678901234567890.0L, "1.23456789012345679E29"},
      {"%10.2f", 3.14159L, "      3.14"},
  });
}

TEST(StrFormat, HugeAndTinyExponents) {
  ExpectRows({
      {"%g", 1.0E4000L, "1E4000"},
      {"%e", 1.0E4000L, "1.00000000000000E+4000"},
      {"%.4e", 1.0E-4000L, "1.000E-4000"},
      {"%.4g", std::numeric_limits<long double>::max(), "1.19E4932"},
      {"%.4g", std::numeric_limits<long double>::denorm_min(), "3.645E-4951"},
      {"%.4g", -std::numeric_limits<long double>::min(), "-3.362E-4932"},
  });
}

TEST(StrFormat, NanAndInfinities) {
  const long double inf = std::numeric_limits<long double>::infinity();
  const long double nan = std::numeric_limits<long double>::quiet_NaN();
  ExpectRows({
      {"%g", nan, "NAN"},
      {"%5.2f", nan, "  NAN"},
      {"%e", inf, "INF"},
      {"%g", -inf, "INF"},
      {"%d", -inf, "INF"},
  });
}

TEST(StrFormat, IntegersArgumentsAndLiterals) {
  EXPECT_EQ(StrFormat("%3d", 5), "  5");
  EXPECT_EQ(StrFormat("%d", -42), "-42");
  EXPECT_EQ(StrFormat("%d", int32_t{-2147483647 - 1}), "-2147483648");
  EXPECT_EQ(StrFormat("%*d", 5, 7), "    7");
  EXPECT_EQ(StrFormat("%d", 2.5L), "3");
  EXPECT_EQ(StrFormat("%*.*g", 8, 3, 12.345L), "    12.3");
  EXPECT_EQ(StrFormat("%*.*e", 16, 12, -0.5L), "-5.00000000000E-001");
  EXPECT_EQ(StrFormat("%.4g", 3), "3");
  EXPECT_EQ(StrFormat("t=%.2f s, %d%%", 1.0L, 50), "t=1.00 s, 50%");
  EXPECT_EQ(StrFormat("%q %", 1), "%q %");
  EXPECT_EQ(StrFormat("%d %d", 1), "1 0");
}

TEST(FormatReal, FamilyFloatFormat) {
  const TFamilySettings saved = FamilySettings;
  FamilySettings = TFamilySettings();
  EXPECT_EQ(FormatReal(1.5L), "1.5");
  EXPECT_EQ(FormatReal(0.1L), "0.1");
  EXPECT_EQ(FormatReal(123456789012345.0L), "1.23456789012E14");
  FamilySettings.DefaultFloatNotation = 2;
  EXPECT_EQ(FormatReal(1.5L), "1.500000000000");
  FamilySettings.DefaultFloatNotation = 1;
  EXPECT_EQ(FormatReal(-0.5L), "-5.00000000000E-001");
  FamilySettings.DefaultFloatNotation = 7;  // unknown: general
  EXPECT_EQ(FormatReal(1.5L), "1.5");
  FamilySettings = saved;
}

TEST(ParseReal, AcceptsNumbersOnly) {
  struct TCase {
    const char* Text;
    std::optional<long double> Value;
  };
  const TCase cases[] = {
      {"1.235", 1.235L},
      {"  -3.142", -3.142L},
      {"+2", 2},
      {"1.235E4", 12350},
      {"1E-5", 1e-5L},
      {"1.235E+004", 12350},
      {".5", 0.5L},
      {"5.", 5},
      {"0.0001235", 0.0001235L},
      {"1e3", 1000},
      {"", std::nullopt},
      {"  ", std::nullopt},
      {"-", std::nullopt},
      {".", std::nullopt},
      {"1,5", std::nullopt},
      {"1.5 ", std::nullopt},
      {"1E", std::nullopt},
      {"1E+", std::nullopt},
      {"NAN", std::nullopt},
      {"INF", std::nullopt},
      {"inf", std::nullopt},
      {"0x10", std::nullopt},
      {"1E5000", std::nullopt},
      {"--1", std::nullopt},
      {"1.2.3", std::nullopt},
  };
  for (const TCase& c : cases) EXPECT_EQ(ParseReal(c.Text), c.Value) << '"' << c.Text << '"';
  EXPECT_EQ(ParseReal("0.1"), 0.1L);  // exactly the nearest extended value
  EXPECT_EQ(ParseReal(std::string(1 << 20, '1')), std::nullopt);
}

TEST(ParseInteger, DecimalThirtyTwoBit) {
  EXPECT_EQ(ParseInteger("42"), 42);
  EXPECT_EQ(ParseInteger("  -7"), -7);
  EXPECT_EQ(ParseInteger("+7"), 7);
  EXPECT_EQ(ParseInteger("2147483647"), 2147483647);
  EXPECT_EQ(ParseInteger("-2147483648"), -2147483647 - 1);
  for (const char* bad :
       {"2147483648", "-2147483649", "", "-", "1.0", "1E3", "12 ", "99999999999999999999"})
    EXPECT_EQ(ParseInteger(bad), std::nullopt) << bad;
}

TEST(StrFormat, EveryTextParsesBackToTheNumberItShows) {
  const char* formats[] = {"%12.4g", "%8.3g", "%16.10g", "%.18g", "%.2g", "%g",
                           "%.4e",   "%.18e", "%.2f",    "%.0f",  "%.18f"};
  uint64_t state = 0x9E3779B97F4A7C15u;
  for (int i = 0; i < 4000; ++i) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    const long double mantissa = static_cast<long double>(state >> 11) / (1ull << 53);
    const int exponent = static_cast<int>((state >> 3) % 80) - 40;
    const long double value = (state & 1 ? -1 : 1) * mantissa * std::pow(10.0L, exponent);
    for (const char* format : formats) {
      const std::string text = StrFormat(format, value);
      const std::optional<long double> back = ParseReal(text);
      ASSERT_TRUE(back) << format << " gave " << text;
      EXPECT_EQ(StrFormat(format, *back), text) << format;
    }
  }
}

// The digits the C library prints for "%.17Le".
std::string LibraryDigits(long double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17Le", v);
  std::string s(buf);
  return s.substr(0, 1) + s.substr(2, 17) + "e" +
         std::to_string(std::atoi(std::strchr(buf, 'e') + 1));
}

std::string Digits(long double v) {
  const TDecimal18 d = ExpandDecimal18(v);
  return std::string(d.Digits, 18) + "e" + std::to_string(d.Exponent10);
}

TEST(ExpandDecimal18, AgreesWithTheCLibrary) {
  std::vector<long double> values = {
      1,
      0.1L,
      1e-10L,
      1e-11L,
      9.99999999999999999e43L,
      1e44L,
      1e45L,
      1e17L,
      1e18L,
      1e18L - 1,
      1000000000000000005.0L,  // a tie at the 19th digit: to even
      1000000000000000015.0L,  // a tie at the 19th digit: to even, upwards
      9999999999999999995.0L,  // a tie that rolls over into the next decade
      std::numeric_limits<long double>::max(),
      std::numeric_limits<long double>::min(),
      std::numeric_limits<long double>::denorm_min()};
  for (int e = -4950; e <= 4930; e += 7) values.push_back(std::pow(10.0L, e));
  uint64_t state = 42;
  for (int i = 0; i < 200000; ++i) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    const long double mantissa = 1 + static_cast<long double>(state >> 1) / 9223372036854775808.0L;
    values.push_back(std::ldexp(mantissa, static_cast<int>(state % 200) - 60));
  }
  for (long double v : values) {
    ASSERT_EQ(Digits(v), LibraryDigits(v)) << static_cast<double>(v);
  }
}

TEST(StrFormat, PointWhateverTheLocale) {
  locale_t comma = orb::testing::CommaLocale();
  if (!comma) GTEST_SKIP() << orb::testing::kNoCommaLocale;
  locale_t previous = uselocale(comma);
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 1.5);
  EXPECT_STREQ(probe, "1,5") << "the locale in force should use a comma";
  EXPECT_EQ(StrFormat("%.4g", 1.23456L), "1.235");
  EXPECT_EQ(StrFormat("%.4e", 12345), "1.235E+004");
  EXPECT_EQ(StrFormat("%.2f", 2.5L), "2.50");
  EXPECT_EQ(ParseReal("1.5"), 1.5L);
  EXPECT_EQ(ParseReal("1,5"), std::nullopt);
  uselocale(previous);
  freelocale(comma);
}

}  // namespace
}  // namespace orb
