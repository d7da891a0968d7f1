#include "simulation/OrbMatOp.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orb {
namespace {

TMatrix FromRows(std::initializer_list<std::initializer_list<long double>> rows) {
  TMatrix m;
  int32_t i = 1;
  for (const auto& row : rows) {
    int32_t j = 1;
    for (long double value : row) m(i, j++) = value;
    ++i;
  }
  return m;
}

void ExpectBlockEq(const TMatrix& actual, const TMatrix& expected, int32_t rows, int32_t cols) {
  for (int32_t i = 1; i <= rows; ++i) {
    for (int32_t j = 1; j <= cols; ++j) EXPECT_EQ(actual(i, j), expected(i, j)) << i << "," << j;
  }
}

TEST(OrbMatOpTest, MatMulIntoEitherOperandGivesTheTrueProduct) {
  const TMatrix x = FromRows({{1, 2, 3}, {4, 5, 6}});
  const TMatrix y = FromRows({{7, 8}, {9, 10}, {11, 12}});
  const TMatrix product = FromRows({{58, 64}, {139, 154}});
  int32_t rows = 0;
  int32_t cols = 0;

  TMatrix z;
  MatMul(x, y, 2, 3, 2, z, rows, cols);
  ExpectBlockEq(z, product, 2, 2);
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(cols, 2);

  TMatrix left = x;
  MatMul(left, y, 2, 3, 2, left, rows, cols);
  ExpectBlockEq(left, product, 2, 2);

  TMatrix right = y;
  MatMul(x, right, 2, 3, 2, right, rows, cols);
  ExpectBlockEq(right, product, 2, 2);

  TMatrix square = FromRows({{1, 2}, {3, 4}});
  MatMul(square, square, 2, 2, 2, square, rows, cols);
  ExpectBlockEq(square, FromRows({{7, 10}, {15, 22}}), 2, 2);
}

TEST(OrbMatOpTest, RoutinesLeaveTheRestOfTheStorageAlone) {
  TMatrix z = FromRows({{9, 9, 9}, {9, 9, 9}, {9, 9, 9}});
  int32_t rows = 0;
  int32_t cols = 0;
  MatAdd(FromRows({{1, 2}, {3, 4}}), FromRows({{1, 1}, {1, 1}}), 2, 2, z, rows, cols);
  ExpectBlockEq(z, FromRows({{2, 3, 9}, {4, 5, 9}, {9, 9, 9}}), 3, 3);
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(cols, 2);

  MatScale(z, 1, 2, -0.5L);
  ExpectBlockEq(z, FromRows({{-1, -1.5L, 9}, {4, 5, 9}, {9, 9, 9}}), 3, 3);
}

TEST(OrbMatOpTest, VectorRoutinesWorkOnEntriesOneToN) {
  TVector u;
  TVector v;
  for (int32_t i = 0; i <= 3; ++i) {
    u[i] = i + 1;
    v[i] = 10 * (i + 1);
  }
  EXPECT_EQ(VecDot(u, v, 2), 2 * 20 + 3 * 30);

  VecAdd(u, v, 2, v);
  EXPECT_EQ(v[0], 10);
  EXPECT_EQ(v[1], 22);
  EXPECT_EQ(v[2], 33);
  EXPECT_EQ(v[3], 40);

  VecScale(u, 1, 4);
  EXPECT_EQ(u[1], 8);
  EXPECT_EQ(u[2], 3);

  TVector w;
  w[1] = 1;
  w[2] = 2;
  MatVecMul(FromRows({{1, 2}, {3, 4}}), w, 2, w);
  EXPECT_EQ(w[1], 5);
  EXPECT_EQ(w[2], 11);
}

TEST(OrbMatOpTest, MatNorm1IsTheLargestAbsoluteColumnSum) {
  EXPECT_EQ(MatNorm1(TMatrix{}, 20, 20), 0);
  TMatrix single;
  single(7, 3) = -2.5L;
  EXPECT_EQ(MatNorm1(single, 20, 20), 2.5L);
  EXPECT_EQ(MatNorm1(FromRows({{1, -4}, {-3, 2}}), 2, 2), 6);
  EXPECT_EQ(MatNorm1(FromRows({{1, -4}, {-3, 2}}), 2, 0), 0);
}

TEST(OrbMatOpTest, BalancingADiagonalMatrixChangesNothing) {
  TMatrix a = FromRows({{3, 0, 0}, {0, -1e6L, 0}, {0, 0, 1e-6L}});
  const TMatrix original = a;
  TVector scale;
  scale[2] = 7;
  BalanceMatrix(a, 3, scale);
  ExpectBlockEq(a, original, 3, 3);
  for (int32_t i = 1; i <= 3; ++i) EXPECT_EQ(scale[i], 1);
}

TEST(OrbMatOpTest, OrderOneOnlySetsTheScale) {
  TMatrix a = FromRows({{-42}});
  TVector scale;
  scale[1] = 3;
  BalanceMatrix(a, 1, scale);
  EXPECT_EQ(scale[1], 1);
  EXPECT_EQ(a(1, 1), -42);
}

// A companion matrix with badly spread coefficients, as the simulation builds them.
TMatrix Companion() {
  return FromRows({{0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}, {-1e-6L, -3e-3L, -250, -4e3L}});
}

TEST(OrbMatOpTest, BalancingIsASimilarityByPowersOfTwoThatSettles) {
  const TMatrix original = Companion();
  TMatrix a = original;
  TVector scale;
  BalanceMatrix(a, 4, scale);
  bool scaled = false;
  for (int32_t i = 1; i <= 4; ++i) {
    int exponent = 0;
    EXPECT_EQ(std::frexp(scale[i], &exponent), 0.5L) << i;
    scaled = scaled || scale[i] != 1;
    for (int32_t j = 1; j <= 4; ++j) {
      EXPECT_EQ(a(i, j), original(i, j) * scale[j] / scale[i]) << i << "," << j;
    }
  }
  EXPECT_TRUE(scaled);
  // A balanced matrix is a fixed point.
  const TMatrix balanced = a;
  BalanceMatrix(a, 4, scale);
  ExpectBlockEq(a, balanced, 4, 4);
  for (int32_t i = 1; i <= 4; ++i) EXPECT_EQ(scale[i], 1);
}

TEST(OrbMatOpTest, UnbalancingRestoresTheMatrixExactlyInEveryMode) {
  const TMatrix bOriginal = FromRows({{1e3L, 2}, {3, 4}, {5, 6e-4L}, {7, 8}});
  const TMatrix cOriginal = FromRows({{1, 2e5L, 3, 4}});
  for (TBalanceMode mode : {TBalanceMode::kMatrixOnly, TBalanceMode::kWithB, TBalanceMode::kWithC,
                            TBalanceMode::kWithBoth}) {
    SCOPED_TRACE(static_cast<int>(mode));
    TMatrix a = Companion();
    TMatrix b = bOriginal;
    TMatrix c = cOriginal;
    TVector scale;
    BalanceMatrix(a, 4, b, 2, c, 1, mode, scale);
    const bool withB = mode == TBalanceMode::kWithB || mode == TBalanceMode::kWithBoth;
    const bool withC = mode == TBalanceMode::kWithC || mode == TBalanceMode::kWithBoth;
    if (!withB) ExpectBlockEq(b, bOriginal, 4, 2);
    if (!withC) ExpectBlockEq(c, cOriginal, 1, 4);
    UnbalanceMatrix(a, 4, b, 2, c, 1, mode, scale);
    ExpectBlockEq(a, Companion(), 4, 4);
    ExpectBlockEq(b, bOriginal, 4, 2);
    ExpectBlockEq(c, cOriginal, 1, 4);
  }
}

TEST(OrbMatOpTest, CompanionsChangeTheScaling) {
  TMatrix a0 = Companion();
  TMatrix a1 = Companion();
  TMatrix b = FromRows({{0}, {0}, {0}, {1e8L}});
  TMatrix c;
  TVector alone;
  TVector withB;
  BalanceMatrix(a0, 4, alone);
  BalanceMatrix(a1, 4, b, 1, c, 0, TBalanceMode::kWithB, withB);
  EXPECT_NE(alone[4], withB[4]);
  EXPECT_EQ(b(4, 1), 1e8L / withB[4]);
}

}  // namespace
}  // namespace orb
