// The number parser and the fields' text check on any text, with a fuzzed
// range and zero rule. A text the check accepts is the value the field takes;
// a text it refuses leaves the stored value.
#include <algorithm>
#include <cmath>
#include <string>

#include "FuzzSupport.h"
#include "components/OrbUtils.h"
#include "components/orbcomps.h"

namespace {

void CheckRealField(const std::string& text, uint8_t flags, long double min, long double max,
                    const std::optional<long double>& parsed) {
  orb::TRealEdit field(flags & 2 ? "%12.4g" : "%8.3g", min, max);
  field.IsZeroAllowed = (flags & 4) != 0;
  const long double before = field.GetValue();
  field.SetText(text);
  const int code = field.CheckText();
  FUZZ_CHECK(code >= orb::kTextValid && code <= orb::kTextZeroNotAllowed, "real code %d", code);
  FUZZ_CHECK((code == orb::kTextNotANumber) == !parsed, "real code %d against the parser", code);
  const long double value = field.GetValue();
  FUZZ_CHECK(std::isfinite(value), "a real field holds a non-finite value");
  if (code == orb::kTextValid) FUZZ_CHECK(value == *parsed, "an accepted text is not taken");
  if (code == orb::kTextNotANumber) FUZZ_CHECK(value == before, "a refused text changed the value");
  if (code == orb::kTextTooLarge || code == orb::kTextTooSmall)
    FUZZ_CHECK(field.HasRange() && value == before, "an out-of-range text was taken");
}

void CheckIntegerField(const std::string& text, uint8_t flags, int32_t min, int32_t max,
                       const std::optional<long double>& parsed,
                       const std::optional<int32_t>& integer) {
  orb::TIntegerEdit field("%3d", min, max);
  field.IsZeroAllowed = (flags & 4) != 0;
  const int32_t before = field.GetValue();
  field.SetText(text);
  const int code = field.CheckText();
  FUZZ_CHECK(code >= orb::kTextValid && code <= orb::kTextZeroNotAllowed, "integer code %d", code);
  if (!parsed) FUZZ_CHECK(code == orb::kTextNotANumber, "integer code %d without a number", code);
  const int32_t value = field.GetValue();
  if (code == orb::kTextValid) {
    FUZZ_CHECK(integer && value == *integer, "an accepted integer text is not taken");
  }
  if (code == orb::kTextNotANumber && !integer)
    FUZZ_CHECK(value == before, "a refused integer text changed the value");
}

}  // namespace

int FuzzOne(const uint8_t* data, size_t size) {
  fuzz::TBytes bytes(data, size);
  const uint8_t flags = bytes.Byte();
  long double min = 0, max = 0;
  int32_t intMin = 0, intMax = 0;
  if (flags & 1) {
    min = bytes.Real();
    max = bytes.Real();
    intMin = static_cast<int16_t>(bytes.Word());
    intMax = static_cast<int16_t>(bytes.Word());
  }
  const std::string text = bytes.Rest();

  const std::optional<long double> parsed = orb::ParseReal(text);
  if (parsed) FUZZ_CHECK(std::isfinite(*parsed), "the parser gave a non-finite value");
  const std::optional<int32_t> integer = orb::ParseInteger(text);
  // Every integer text is a real text of the same value.
  if (integer) FUZZ_CHECK(parsed && *parsed == *integer, "integer %d is no real", *integer);

  // A real field reads a decimal comma as the point.
  std::string withPoint = text;
  std::replace(withPoint.begin(), withPoint.end(), ',', '.');
  const std::optional<long double> realParsed = orb::ParseReal(withPoint);
  if (std::isfinite(min) && std::isfinite(max)) CheckRealField(text, flags, min, max, realParsed);
  CheckIntegerField(text, flags, intMin, intMax, parsed, integer);
  return 0;
}
