#include "components/OrbUtils.h"

#include <array>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <locale.h>

#include "components/OrbConfig.h"

namespace orb {

namespace {

constexpr int kDigits = 18;

locale_t CLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
  return locale;
}

// Keeps the first `keep` digits, rounding half away from zero on the next one.
// Returns false when nothing is left (the value rounds to zero).
bool RoundDigits(TDecimal18& d, int keep) {
  if (keep >= kDigits) return true;
  if (keep < 0) return false;
  const bool up = d.Digits[keep] >= '5';
  std::memset(d.Digits + keep, '0', kDigits - keep);
  if (!up) return keep > 0;
  int i = keep - 1;
  while (i >= 0 && d.Digits[i] == '9') d.Digits[i--] = '0';
  if (i >= 0) {
    ++d.Digits[i];
  } else {  // carried into the next decade
    d.Digits[0] = '1';
    ++d.Exponent10;
  }
  return true;
}

static_assert(std::numeric_limits<long double>::digits == 64, "long double must be x87 extended");

using u128 = unsigned __int128;

int BitWidth(u128 v) {
  const uint64_t high = static_cast<uint64_t>(v >> 64);
  return high ? 128 - __builtin_clzll(high) : 64 - __builtin_clzll(static_cast<uint64_t>(v) | 1);
}

// The 18 digits by exact integer arithmetic, rounded to nearest with ties to
// even as the C library does, for the values whose scaling fits 128 bits
// (about 1E-10 to 1E44). Returns false for the others.
bool ExpandExactly(long double absValue, TDecimal18& d) {
  static constexpr uint64_t kTen17 = 100000000000000000u, kTen18 = 10 * kTen17;
  static constexpr int kMaxPower = 27;  // 5^27 < 2^63
  uint64_t mantissa;
  uint16_t exponentBits;
  std::memcpy(&mantissa, &absValue, 8);
  std::memcpy(&exponentBits, reinterpret_cast<const char*>(&absValue) + 8, 2);
  if (!(mantissa >> 63) || (exponentBits & 0x7FFF) == 0x7FFF) return false;
  const int k = (exponentBits & 0x7FFF) - 16383 - 63;  // absValue = mantissa * 2^k
  // floor(log10(2^(k + 63))): the decimal exponent, or one less.
  int e10 = static_cast<int>(std::floor((k + 63) * 0.30102999566398119521L));
  static const auto kPow5 = [] {
    std::array<uint64_t, kMaxPower + 1> p{1};
    for (int i = 1; i <= kMaxPower; ++i) p[i] = p[i - 1] * 5;
    return p;
  }();
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int s = 17 - e10;  // mantissa * 2^k * 10^s lies in [1E17, 1E18)
    if (s > kMaxPower || s < -kMaxPower) return false;
    u128 quotient, remainder, half;  // remainder against half of the divisor
    if (s >= 0) {
      const u128 scaled = static_cast<u128>(mantissa) * kPow5[s];
      const int shift = k + s;
      if (shift >= 0) {
        if (BitWidth(scaled) + shift > 127) return false;
        quotient = scaled << shift;
        remainder = 0;
        half = 1;
      } else {
        if (-shift > 126) return false;
        quotient = scaled >> -shift;
        remainder = scaled & ((static_cast<u128>(1) << -shift) - 1);
        half = static_cast<u128>(1) << (-shift - 1);
      }
    } else {
      const int t = -s;
      u128 numerator = mantissa, divisor = kPow5[t];
      if (k >= t) {
        if (64 + k - t > 127) return false;
        numerator <<= k - t;
      } else {
        if (BitWidth(divisor) + t - k > 126) return false;
        divisor <<= t - k;
      }
      quotient = numerator / divisor;
      remainder = 2 * (numerator % divisor);
      half = divisor;
    }
    if (quotient >= kTen18) {
      ++e10;
      continue;
    }
    if (quotient < kTen17) {
      --e10;
      continue;
    }
    uint64_t q = static_cast<uint64_t>(quotient);
    if (remainder > half || (remainder == half && (q & 1))) ++q;
    if (q == kTen18) {
      q = kTen17;
      ++e10;
    }
    for (int i = kDigits - 1; i >= 0; --i, q /= 10) d.Digits[i] = static_cast<char>('0' + q % 10);
    d.Exponent10 = e10;
    return true;
  }
  return false;
}

int LastNonZero(const TDecimal18& d, int count) {
  int last = count - 1;
  while (last > 0 && d.Digits[last] == '0') --last;
  return last;
}

void AppendExponent(std::string& out, int exponent, bool plusSign, int minDigits) {
  out += 'E';
  if (exponent < 0) {
    out += '-';
  } else if (plusSign) {
    out += '+';
  }
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", minDigits, std::abs(exponent));
  out += buf;
}

int GeneralPrecision(int precision) {
  if (precision < 0 || precision > kDigits) return 15;
  return precision < 2 ? 2 : precision;
}

// g of a positive value: rounded to p significant digits.
void AppendGeneral(std::string& out, TDecimal18 d, int p) {
  RoundDigits(d, p);
  const int x = d.Exponent10;
  const int last = LastNonZero(d, p);
  if (x >= -4 && x < p) {
    if (x >= 0) {
      out.append(d.Digits, x + 1);
      if (last > x) out.append(1, '.').append(d.Digits + x + 1, last - x);
    } else {
      out.append("0.").append(-x - 1, '0').append(d.Digits, last + 1);
    }
    return;
  }
  out += d.Digits[0];
  if (last > 0) out.append(1, '.').append(d.Digits + 1, last);
  AppendExponent(out, x, false, 1);
}

void AppendExponential(std::string& out, TDecimal18 d, int p) {
  RoundDigits(d, p);
  out.append(1, d.Digits[0]).append(1, '.').append(d.Digits + 1, p - 1);
  AppendExponent(out, d.Exponent10, true, 3);
}

// f of a positive value below 1E18; returns false when it shows only zeros.
bool AppendFixed(std::string& out, TDecimal18 d, int p) {
  if (!RoundDigits(d, d.Exponent10 + 1 + p)) return false;
  const int x = d.Exponent10;
  auto digit = [&d](int i) { return i >= 0 && i < kDigits ? d.Digits[i] : '0'; };
  if (x < 0) out += '0';
  for (int i = 0; i <= x; ++i) out += digit(i);
  if (p > 0) out += '.';
  for (int i = 1; i <= p; ++i) out += digit(x + i);
  return true;
}

// "0.00" for two places, "0" for none. Built in place and returned, not
// assigned: GCC 12 at -O3 reports a false -Wrestrict for both.
std::string FixedZero(int places) {
  std::string zero(places > 0 ? places + 2 : 1, '0');
  if (places > 0) zero[1] = '.';
  return zero;
}

std::string FormatFinite(char letter, int precision, long double value) {
  const bool negative = std::signbit(value) && value != 0;
  std::string out = negative ? "-" : "";
  if (value == 0) {
    TDecimal18 zero;
    std::memset(zero.Digits, '0', kDigits);
    zero.Exponent10 = 0;
    if (letter == 'f') return FixedZero(precision < 0 || precision > kDigits ? 2 : precision);
    if (letter != 'e') return "0";
    AppendExponential(out, zero, GeneralPrecision(precision));
    return out;
  }
  const TDecimal18 d = ExpandDecimal18(std::fabs(value));
  if (letter == 'e') {
    AppendExponential(out, d, GeneralPrecision(precision));
  } else if (letter == 'f' && d.Exponent10 < kDigits) {
    const int p = precision < 0 || precision > kDigits ? 2 : precision;
    if (!AppendFixed(out, d, p)) out = FixedZero(p);
  } else {
    // g, and f of 1E18 or more, which keeps all of its digits.
    AppendGeneral(out, d, letter == 'f' ? kDigits : GeneralPrecision(precision));
  }
  return out;
}

void Pad(std::string& out, const std::string& item, int width) {
  if (width > static_cast<int>(item.size())) out.append(width - item.size(), ' ');
  out += item;
}

std::string FormatInteger(int64_t value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(value));
  return buf;
}

}  // namespace

int64_t TFormatArg::Integer() const {
  if (isInteger_) return integer_;
  // A real given to an integer item rounds half away from zero, within range.
  if (!(std::fabs(real_) < 9.2e18L)) return 0;
  return std::llroundl(real_);
}

TDecimal18 ExpandDecimal18(long double absValue) {
  TDecimal18 d;
  if (ExpandExactly(absValue, d)) return d;
  // glibc prints the exact binary value correctly rounded; "%.17Le" gives
  // d.ddddddddddddddddde[+-]x, which the C locale spells with ".".
  char buf[64];
  locale_t previous = uselocale(CLocale());
  std::snprintf(buf, sizeof buf, "%.17Le", absValue);
  uselocale(previous);
  d.Digits[0] = buf[0];
  std::memcpy(d.Digits + 1, buf + 2, kDigits - 1);
  d.Exponent10 = std::atoi(buf + 2 + kDigits - 1 + 1);
  return d;
}

std::string FormatFloat(char letter, int width, int precision, long double value) {
  std::string item;
  if (std::isnan(value)) {
    item = "NAN";
  } else if (std::isinf(value)) {
    item = "INF";
  } else {
    item = FormatFinite(letter, precision, value);
  }
  std::string out;
  Pad(out, item, width);
  return out;
}

std::string StrFormatArgs(std::string_view format, std::span<const TFormatArg> args) {
  std::string out;
  size_t next = 0;
  auto take = [&]() { return next < args.size() ? args[next++] : TFormatArg(0); };
  auto number = [&](size_t& i) {
    if (i < format.size() && format[i] == '*') {
      ++i;
      return static_cast<int>(take().Integer());
    }
    int n = 0;
    while (i < format.size() && format[i] >= '0' && format[i] <= '9' && n < 100000)
      n = n * 10 + (format[i++] - '0');
    return n;
  };
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      out += format[i];
      continue;
    }
    size_t j = i + 1;
    if (j < format.size() && format[j] == '%') {
      out += '%';
      i = j;
      continue;
    }
    const int width = number(j);
    int precision = -1;
    if (j < format.size() && format[j] == '.') {
      ++j;
      precision = number(j);
      if (precision < 0) precision = -1;
    }
    const char letter = j < format.size() ? static_cast<char>(format[j] | 0x20) : '\0';
    if (letter == 'd') {
      const TFormatArg arg = take();
      const long double real = arg.Real();
      if (!arg.IsInteger() && !std::isfinite(real)) {
        Pad(out, std::isnan(real) ? "NAN" : "INF", width);
      } else {
        Pad(out, FormatInteger(arg.Integer()), width);
      }
    } else if (letter == 'g' || letter == 'e' || letter == 'f') {
      out += FormatFloat(letter, width, precision, take().Real());
    } else {  // not a format item: copied as it stands
      out.append(format.substr(i, j - i));
      i = j - 1;
      continue;
    }
    i = j;
  }
  return out;
}

std::string FormatReal(long double value) {
  static constexpr char kLetters[] = {'g', 'e', 'f'};
  const uint8_t notation = FamilySettings.DefaultFloatNotation;
  // An unknown notation falls back to the general format.
  const char letter = notation < 3 ? kLetters[notation] : 'g';
  return Trim(FormatFloat(letter, FamilySettings.DefaultFloatWidth,
                          FamilySettings.DefaultFloatPrecision, value));
}

std::optional<long double> ParseReal(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  const size_t start = i;
  auto digits = [&]() {
    const size_t from = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i - from;
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t mantissa = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  const std::string number(text.substr(start));
  const long double value = strtold_l(number.c_str(), nullptr, CLocale());
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<int32_t> ParseInteger(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return std::nullopt;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
    if (value > int64_t{1} << 31) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(value);
}

std::string Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace orb
