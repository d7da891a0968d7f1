// Rounding the host's 80-bit extended values to single precision with integer
// arithmetic. The results are bit for bit those of the FPU (round to nearest,
// ties to even, at 64 bits for the product and then at 24 bits), but they
// avoid the FPU's slow loads and stores on the recording path. Values whose
// single is not a normal number or zero take the FPU path.
#pragma once

#include <cstdint>
#include <cstring>

namespace velmora {

// Loads one packed 10-byte extended value straight into the FPU where there is one.
inline long double ReadExtended(const unsigned char* bytes) {
  long double value;
#if defined(__x86_64__) || defined(__i386__)
  asm("fldt %1" : "=t"(value) : "m"(*reinterpret_cast<const unsigned char(*)[10]>(bytes)));
#else
  std::memcpy(&value, bytes, 10);
#endif
  return value;
}

namespace detail {

// m has its bit 63 set; the value is m * 2^(e - 63). False when the single would
// not be a normal number.
inline bool NormalToFloat(bool negative, uint64_t m, int32_t e, float& out) {
  if (e < -126) return false;
  // Branch-free: the rounding direction of measured data is a coin toss.
  uint64_t top = m >> 40;
  const uint64_t rest = m & ((uint64_t{1} << 40) - 1);
  const uint64_t half = uint64_t{1} << 39;
  top += (rest > half) | ((rest == half) & top);
  const uint64_t carry = top >> 24;
  top >>= carry;
  e += static_cast<int32_t>(carry);
  if (e > 127) return false;
  const uint32_t bits = (uint32_t{negative} << 31) | (static_cast<uint32_t>(e + 127) << 23) |
                        static_cast<uint32_t>(top & 0x7FFFFF);
  std::memcpy(&out, &bits, sizeof out);
  return true;
}

struct TExtendedParts {
  uint64_t Mantissa;
  uint16_t SignExponent;
  bool Negative() const { return SignExponent >> 15; }
  int32_t Exponent() const { return (SignExponent & 0x7FFF) - 16383; }
  bool Zero() const { return (SignExponent & 0x7FFF) == 0 && Mantissa == 0; }
  bool Normal() const {
    const int biased = SignExponent & 0x7FFF;
    return biased != 0 && biased != 0x7FFF && (Mantissa >> 63);
  }
};

inline TExtendedParts Parts(const unsigned char* bytes) {
  TExtendedParts parts;
  std::memcpy(&parts.Mantissa, bytes, 8);
  std::memcpy(&parts.SignExponent, bytes + 8, 2);
  return parts;
}

inline float SignedZero(bool negative) {
  return negative ? -0.0f : 0.0f;
}

}  // namespace detail

// The packed extended value rounded to single, as (float)value would give it.
inline float PackedToFloat(const unsigned char* bytes) {
  const detail::TExtendedParts parts = detail::Parts(bytes);
  float result;
  if (parts.Zero()) return detail::SignedZero(parts.Negative());
  if (parts.Normal() &&
      detail::NormalToFloat(parts.Negative(), parts.Mantissa, parts.Exponent(), result))
    return result;
  return static_cast<float>(ReadExtended(bytes));
}

// (float)(k * step) for a count k >= 0, with the product rounded to extended
// first. The step is read in place, as the host passed it.
inline float ProductToFloat(int32_t k, const long double& step) {
  const detail::TExtendedParts parts = detail::Parts(reinterpret_cast<const unsigned char*>(&step));
  if (k < 0 || !(parts.Normal() || parts.Zero())) return static_cast<float>(k * step);
  if (k == 0 || parts.Zero()) return detail::SignedZero(parts.Negative());
  const unsigned __int128 product = static_cast<unsigned __int128>(parts.Mantissa) * uint32_t(k);
  const uint64_t high = static_cast<uint64_t>(product >> 64);
  const int lead = high ? 127 - __builtin_clzll(high) : 63;  // product >= 2^63
  const int shift = lead - 63;
  uint64_t m = static_cast<uint64_t>(product >> shift);
  const unsigned __int128 rest =
      shift ? product & ((static_cast<unsigned __int128>(1) << shift) - 1) : 0;
  const unsigned __int128 half = shift ? static_cast<unsigned __int128>(1) << (shift - 1) : 1;
  int32_t e = parts.Exponent() + shift;
  const uint64_t up = shift && ((rest > half) | ((rest == half) & (m & 1)));
  const uint64_t carry = (m + up) < m;  // all ones rounded up
  m = carry ? uint64_t{1} << 63 : m + up;
  e += static_cast<int32_t>(carry);
  float result;
  if (detail::NormalToFloat(parts.Negative(), m, e, result)) return result;
  return static_cast<float>(k * step);
}

}  // namespace velmora
