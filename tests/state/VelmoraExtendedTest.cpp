#include "state/VelmoraExtended.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace velmora {
namespace {

uint32_t Bits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

long double Extended(uint64_t mantissa, uint16_t signExponent) {
  unsigned char bytes[16] = {};
  std::memcpy(bytes, &mantissa, 8);
  std::memcpy(bytes + 8, &signExponent, 2);
  long double value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

void ExpectSameAsFpu(long double value) {
  unsigned char bytes[16] = {};
  std::memcpy(bytes, &value, 10);
  const float expected = static_cast<float>(value);
  const float got = PackedToFloat(bytes);
  if (std::isnan(expected))
    EXPECT_TRUE(std::isnan(got));
  else
    EXPECT_EQ(Bits(got), Bits(expected)) << static_cast<double>(value);
}

TEST(PackedToFloat, MatchesTheFpu) {
  const long double special[] = {
      0.0L,
      -0.0L,
      1,
      -2.5L,
      0.1L,
      std::numeric_limits<long double>::infinity(),
      -std::numeric_limits<long double>::infinity(),
      std::numeric_limits<long double>::quiet_NaN(),
      std::numeric_limits<long double>::denorm_min(),
      std::numeric_limits<float>::max() * 1.0000001L,
      std::numeric_limits<float>::min() * 0.99999L,
      std::numeric_limits<float>::min(),
      1e30L,
      1e-40L,
      Extended(0x8000000000000000ull | (1ull << 39), 0x3FFF),  // tie, even
      Extended(0x8000010000000000ull | (1ull << 39), 0x3FFF),  // tie, odd
      Extended(0xFFFFFFFFFFFFFFFFull, 0x3FFF),                 // rounds up a decade
      Extended(0xFFFFFF8000000000ull, 0x407E)};                // to infinity
  for (long double value : special) ExpectSameAsFpu(value);
  std::mt19937_64 random(42);
  for (int i = 0; i < 200000; ++i) {
    const uint64_t mantissa = random() | (1ull << 63);
    const uint16_t exponent = static_cast<uint16_t>(0x3FFF - 140 + random() % 280);
    ExpectSameAsFpu(Extended(mantissa, exponent | ((random() & 1) << 15)));
    ExpectSameAsFpu(Extended(mantissa & ~((1ull << 39) - 1), exponent));  // ties and exact values
  }
}

TEST(ProductToFloat, MatchesTheFpu) {
  std::mt19937_64 random(7);
  const long double steps[] = {0.01L, 0.001L,      0.25L,
                               1e-7L, 12.345L / 2, -0.5L,
                               0.0L,  -0.0L,       std::numeric_limits<long double>::infinity()};
  for (long double step : steps)
    for (int32_t k : {0, 1, 2, 3, 99, 1000, 123457, 9999999, 2147483647}) {
      const float expected = static_cast<float>(k * step);
      EXPECT_EQ(Bits(ProductToFloat(k, step)), Bits(expected)) << k << " " << (double)step;
    }
  for (int i = 0; i < 200000; ++i) {
    const long double step = Extended(random() | (1ull << 63), 0x3FFF - 30 + random() % 40);
    const int32_t k = static_cast<int32_t>(random() % (i % 2 ? 20000000 : 2000));
    EXPECT_EQ(Bits(ProductToFloat(k, step)), Bits(static_cast<float>(k * step)))
        << k << " " << (double)step;
  }
}

}  // namespace
}  // namespace velmora
