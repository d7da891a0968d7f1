// The family's number formatting and parsing.
//
// One printf-like formatter renders every number the program shows. A format
// item is "%" [width] ["." precision] and one of g, e, f, d ("*" takes width or
// precision from the arguments); other characters are copied, "%%" gives "%".
// Reals are first expanded to 18 significant digits, then rounded half away
// from zero to the digits the item asks for. The decimal separator is always
// ".", whatever the locale.
//
//   g  general: fixed for 0.0001 <= |x| < 10^p, else 1.235E4, 1E-5; trailing
//      zeros dropped. p of 0 or 1 counts as 2; none or above 18 gives 15.
//   e  exponent: 1.235E+004 (p - 1 decimals kept, exponent of 3 digits or more).
//   f  fixed with p decimals (none or above 18 gives 2); |x| >= 1E18 as g.
//   d  integer.
// NaN is written "NAN", an infinity of either sign "INF". The result of each
// item is padded with blanks on the left to its width.
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orb {

// One argument of StrFormat: an integer or a real.
class TFormatArg {
 public:
  template <std::integral T>
  TFormatArg(T value) : integer_(static_cast<int64_t>(value)), isInteger_(true) {}
  template <std::floating_point T>
  TFormatArg(T value) : real_(static_cast<long double>(value)) {}

  bool IsInteger() const { return isInteger_; }
  int64_t Integer() const;
  long double Real() const { return isInteger_ ? static_cast<long double>(integer_) : real_; }

 private:
  long double real_ = 0;
  int64_t integer_ = 0;
  bool isInteger_ = false;
};

// Formats the arguments by the format; a missing argument counts as 0.
std::string StrFormatArgs(std::string_view format, std::span<const TFormatArg> args);

template <typename... Args>
std::string StrFormat(std::string_view format, const Args&... args) {
  const TFormatArg list[] = {TFormatArg(args)..., TFormatArg(0)};
  return StrFormatArgs(format, std::span<const TFormatArg>(list, sizeof...(Args)));
}

// One real by the letter g, e or f with width and precision (-1: none given).
std::string FormatFloat(char letter, int width, int precision, long double value);

// The value in the family float format of the family settings, without blanks.
std::string FormatReal(long double value);

// A real with "." and an optional exponent, after optional leading blanks and a
// sign; nothing may follow. Texts that are no finite number give no value.
std::optional<long double> ParseReal(std::string_view text);
// A decimal 32-bit integer after optional leading blanks and a sign.
std::optional<int32_t> ParseInteger(std::string_view text);

// The text without leading and trailing blanks.
std::string Trim(std::string_view text);

// The value rounded to 18 significant digits (ASCII): a finite positive value
// is Digits[0].Digits[1..17] * 10^Exponent10.
struct TDecimal18 {
  char Digits[18];
  int Exponent10;
};
TDecimal18 ExpandDecimal18(long double absValue);

}  // namespace orb
