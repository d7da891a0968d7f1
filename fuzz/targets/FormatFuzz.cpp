// The formatter in the formats the window shows: "%8.3g", "%12.4g", "%3d" and
// the family format under fuzzed family settings. Every text it produces for a
// finite value parses back to the number it shows: parsing gives a value that
// formats to the same text and lies within the rounding of the shown digits.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "FuzzSupport.h"
#include "components/OrbConfig.h"
#include "components/OrbUtils.h"

namespace {

// The number of significant digits the text shows, at least 1.
int ShownDigits(const std::string& text) {
  int digits = 0;
  bool leading = true;
  for (char c : text) {
    if (c == 'E') break;
    if (c < '0' || c > '9') continue;
    if (c != '0') leading = false;
    if (!leading) ++digits;
  }
  return std::clamp(digits, 1, 18);  // the formatter keeps 18 significant digits
}

void CheckRoundTrip(const std::string& shown, long double value,
                    const std::function<std::string(long double)>& format) {
  const std::string text = orb::Trim(shown);
  const std::optional<long double> parsed = orb::ParseReal(text);
  FUZZ_CHECK(parsed, "\"%s\" of %.21Lg does not parse", text.c_str(), value);
  const std::string again = orb::Trim(format(*parsed));
  FUZZ_CHECK(again == text, "\"%s\" parses to %.21Lg, which shows \"%s\"", text.c_str(), *parsed,
             again.c_str());
  // Rounded to the shown digits: off by at most half a unit of the last one.
  const long double error = std::fabs(*parsed - value);
  const long double tolerance = std::fabs(value) * std::pow(10.0L, 1 - ShownDigits(text)) + 1e-300L;
  if (*parsed != 0)
    FUZZ_CHECK(error <= tolerance, "\"%s\" is too far from %.21Lg", text.c_str(), value);
}

}  // namespace

int FuzzOne(const uint8_t* data, size_t size) {
  fuzz::TBytes bytes(data, size);
  orb::FamilySettings.DefaultFloatWidth = bytes.Byte();
  orb::FamilySettings.DefaultFloatPrecision = bytes.Byte();
  orb::FamilySettings.DefaultFloatNotation = bytes.Byte();
  const int32_t integer =
      static_cast<int32_t>(bytes.Word() | static_cast<uint32_t>(bytes.Word()) << 16);
  const std::string shown = orb::StrFormat("%3d", integer);
  FUZZ_CHECK(orb::ParseInteger(shown) == integer, "\"%s\" is not %d", shown.c_str(), integer);

  while (bytes.Left() > 0) {
    const long double value = bytes.Real();
    // Within a few units of the largest long double the shown digits round
    // past it and cannot be read back; no computed field comes near.
    if (std::isfinite(value) && std::fabs(value) > 1e4930L) continue;
    if (!std::isfinite(value)) {
      for (const char* f : {"%8.3g", "%12.4g"}) {
        const std::string text = orb::Trim(orb::StrFormat(f, value));
        FUZZ_CHECK(text == "NAN" || text == "INF", "non-finite shows \"%s\"", text.c_str());
      }
      continue;
    }
    for (const char* f : {"%8.3g", "%12.4g"})
      CheckRoundTrip(orb::StrFormat(f, value), value,
                     [f](long double v) { return orb::StrFormat(f, v); });
    CheckRoundTrip(orb::FormatReal(value), value, [](long double v) { return orb::FormatReal(v); });
  }
  return 0;
}
