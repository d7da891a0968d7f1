// Dense matrix and vector arithmetic of fixed size in extended precision.
//
// Every object has the maximal size; a routine works on the leading block of
// the sizes it is given and leaves the rest alone. Nothing here allocates.
#pragma once

#include <array>
#include <cstdint>

namespace orb {

inline constexpr int32_t kMaxOrder = 20;

// 20 x 20 extended reals, rows and columns indexed 1 .. 20.
struct TMatrix {
  long double& operator()(int32_t row, int32_t col) { return Cells[row - 1][col - 1]; }
  long double operator()(int32_t row, int32_t col) const { return Cells[row - 1][col - 1]; }

  std::array<std::array<long double, kMaxOrder>, kMaxOrder> Cells{};
};

// 21 extended reals indexed 0 .. 20; the routines use the entries 1 .. n,
// entry 0 serves polynomial coefficients.
struct TVector {
  long double& operator[](int32_t index) { return Items[index]; }
  long double operator[](int32_t index) const { return Items[index]; }

  std::array<long double, kMaxOrder + 1> Items{};
};

// Which companions of the balanced matrix take part in the scaling.
enum class TBalanceMode : int32_t {
  kMatrixOnly = 0,
  kWithB = 1,  // B has n rows; its rows are scaled
  kWithC = 2,  // C has n columns; its columns are scaled
  kWithBoth = 3,
};

// The routines that write a result copy their operands first, so the result
// may be one of them.

// Z = X + Y (m x n); zRows, zCols receive the result's sizes.
void MatAdd(const TMatrix& x, const TMatrix& y, int32_t m, int32_t n, TMatrix& z, int32_t& zRows,
            int32_t& zCols);
// Z = X * Y with X m x p and Y p x q; zRows, zCols receive m and q.
void MatMul(const TMatrix& x, const TMatrix& y, int32_t m, int32_t p, int32_t q, TMatrix& z,
            int32_t& zRows, int32_t& zCols);
void MatScale(TMatrix& x, int32_t rows, int32_t cols, long double factor);
void VecScale(TVector& v, int32_t n, long double factor);
// w = u + v over the entries 1 .. n.
void VecAdd(const TVector& u, const TVector& v, int32_t n, TVector& w);
long double VecDot(const TVector& u, const TVector& v, int32_t n);
// w = X * v for an n x n matrix X.
void MatVecMul(const TMatrix& x, const TVector& v, int32_t n, TVector& w);
// The largest column sum of absolute values; 0 without columns.
long double MatNorm1(const TMatrix& x, int32_t rows, int32_t cols);

// Diagonal similarity A' = S^-1 * A * S by powers of 2 that makes the row and
// column norms of every index comparable; S goes to scale[1 .. n].
void BalanceMatrix(TMatrix& a, int32_t n, TMatrix& b, int32_t bCols, TMatrix& c, int32_t cRows,
                   TBalanceMode mode, TVector& scale);
void BalanceMatrix(TMatrix& a, int32_t n, TVector& scale);
// Undoes the similarity on M (and by mode on B and C) with the scale of BalanceMatrix.
void UnbalanceMatrix(TMatrix& m, int32_t n, TMatrix& b, int32_t bCols, TMatrix& c, int32_t cRows,
                     TBalanceMode mode, const TVector& scale);
void UnbalanceMatrix(TMatrix& m, int32_t n, const TVector& scale);

}  // namespace orb
