#include "components/OrbList.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace orb {
namespace {

TSingleList ListOf(std::initializer_list<long double> values) {
  TSingleList list;
  for (long double v : values) list.Add(v);
  return list;
}

// The start values are 1.0E30 stored as singles: 1.0000000150474662E30.
std::string Digits(long double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.16Le", value);
  return text;
}

TEST(TSingleList, MinAndMaxStartValuesOnEmptyList) {
  TSingleList list;
  EXPECT_EQ(list.GetMin(), static_cast<long double>(1.0E30f));
  EXPECT_EQ(Digits(list.GetMin()), "1.0000000150474662e+30");
  EXPECT_EQ(Digits(list.GetMax()), "-1.0000000150474662e+30");
}

TEST(TSingleList, MinAndMax) {
  EXPECT_EQ(ListOf({3, 1, 2}).GetMin(), 1);
  EXPECT_EQ(ListOf({-5, -7}).GetMax(), -5);
  // A sample beyond the start value never replaces it.
  EXPECT_EQ(ListOf({2e30L}).GetMin(), static_cast<long double>(1.0E30f));
}

// The scans against the plain loop, compared bit for bit, on lists drawn from
// the values where a vectorised scan can go wrong: NaN (skipped), infinities,
// zeros of both signs (equal but different: the first one seen stays), values
// tied with the start value and beyond it, at every length around the vector
// and unrolling widths and at every position of the deciding sample.
TEST(TSingleList, MinAndMaxMatchThePlainScanBitForBit) {
  const float inf = std::numeric_limits<float>::infinity();
  const float pool[] = {std::numeric_limits<float>::quiet_NaN(),
                        -std::numeric_limits<float>::quiet_NaN(),
                        inf,
                        -inf,
                        0.0f,
                        -0.0f,
                        1.0f,
                        -1.0f,
                        1.0e30f,
                        -1.0e30f,
                        2.0e30f,
                        -2.0e30f,
                        std::numeric_limits<float>::denorm_min(),
                        -std::numeric_limits<float>::denorm_min()};
  auto plain = [](const std::vector<float>& v, bool min) {
    float result = min ? TSingleList::kMinStart : TSingleList::kMaxStart;
    for (float x : v)
      if (min ? x < result : x > result) result = x;
    return std::bit_cast<uint32_t>(result);
  };
  std::mt19937 random(19);
  std::uniform_int_distribution<size_t> pick(0, std::size(pool) - 1);
  for (size_t length : {0, 1, 3, 4, 5, 15, 16, 17, 31, 32, 33, 63, 64, 65, 1000}) {
    for (int trial = 0; trial < 300; ++trial) {
      // Mostly one kind of filler, so that a single special sample decides.
      const float filler = pool[pick(random)];
      const int specials = trial % 4;
      std::vector<float> values(length, filler);
      for (int k = 0; k < specials && length > 0; ++k)
        values[random() % length] = pool[pick(random)];
      TSingleList list;
      for (float v : values) list.Add(v);
      EXPECT_EQ(std::bit_cast<uint32_t>(static_cast<float>(list.GetMin())), plain(values, true))
          << "length " << length << " trial " << trial;
      EXPECT_EQ(std::bit_cast<uint32_t>(static_cast<float>(list.GetMax())), plain(values, false))
          << "length " << length << " trial " << trial;
    }
  }
}

TEST(TSingleList, StoringRoundsToSingle) {
  TSingleList list = ListOf({0.1L});
  EXPECT_EQ(list.GetValue(0), 0.100000001490116119384765625L);
  EXPECT_EQ(list.GetItem(0).Value, 0.1f);
}

TEST(TSingleList, IndexErrorsNameTheIndex) {
  TSingleList list = ListOf({1, 2});
  for (int32_t index : {-1, 2}) {
    SCOPED_TRACE(index);
    try {
      list.GetValue(index);
      FAIL() << "no list error";
    } catch (const EListError& e) {
      EXPECT_EQ(e.Index(), index);
      EXPECT_EQ(std::string(e.what()),
                "Der Index der Liste \xC3\xBC"
                "berschreitet das Maximum (" +
                    std::to_string(index) + ")");
    }
    EXPECT_THROW(list.GetItem(index), EListError);
    EXPECT_THROW(list.DeleteAndFree(index), EListError);
    EXPECT_EQ(list.Count(), 2);
  }
}

TEST(TSingleList, AssignCopiesAndSharesNothing) {
  TSingleList source = ListOf({1, 2, 3});
  TSingleList copy = ListOf({9});
  copy.Assign(source);
  ASSERT_EQ(copy.Count(), 3);
  copy.Clear();
  EXPECT_EQ(copy.Count(), 0);
  EXPECT_EQ(source.GetValue(2), 3);
}

TEST(TSingleList, DeleteAndRemove) {
  TSingleList list = ListOf({1, 2, 3, 2});
  list.DeleteAndFree(0);
  list.RemoveAndFree(TSingle(2));
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.GetValue(0), 3);
  EXPECT_EQ(list.GetValue(1), 2);
  list.RemoveAndFree(TSingle(7));  // not held: nothing changes
  EXPECT_EQ(list.Count(), 2);
}

TEST(TSingleList, LongListsStayIntactAcrossGrowth) {
  // Crosses the point where the storage moves into a mapping of its own.
  TSingleList list;
  for (int i = 0; i < 3'000'000; ++i) list.Add(i);
  EXPECT_EQ(list.GetValue(2'999'999), 2999999);
  EXPECT_EQ(list.GetValue(123'457), 123457);
  EXPECT_LE(list.CapacityBytes(), 3'000'000u * 4 * 3 / 2 + 4096);
  TSingleList copy;
  copy.Assign(list);
  list.Clear();
  EXPECT_EQ(copy.Count(), 3'000'000);
  EXPECT_EQ(copy.GetMax(), 2999999);
}

}  // namespace
}  // namespace orb
