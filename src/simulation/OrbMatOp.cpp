#include "simulation/OrbMatOp.h"

#include <cmath>

namespace orb {

void MatAdd(const TMatrix& x, const TMatrix& y, int32_t m, int32_t n, TMatrix& z, int32_t& zRows,
            int32_t& zCols) {
  const TMatrix xc = x;
  const TMatrix yc = y;
  for (int32_t i = 1; i <= m; ++i) {
    for (int32_t j = 1; j <= n; ++j) z(i, j) = xc(i, j) + yc(i, j);
  }
  zRows = m;
  zCols = n;
}

void MatMul(const TMatrix& x, const TMatrix& y, int32_t m, int32_t p, int32_t q, TMatrix& z,
            int32_t& zRows, int32_t& zCols) {
  const TMatrix xc = x;
  const TMatrix yc = y;
  for (int32_t i = 1; i <= m; ++i) {
    for (int32_t j = 1; j <= q; ++j) {
      long double sum = 0;
      for (int32_t k = 1; k <= p; ++k) sum += xc(i, k) * yc(k, j);
      z(i, j) = sum;
    }
  }
  zRows = m;
  zCols = q;
}

void MatScale(TMatrix& x, int32_t rows, int32_t cols, long double factor) {
  for (int32_t i = 1; i <= rows; ++i) {
    for (int32_t j = 1; j <= cols; ++j) x(i, j) = factor * x(i, j);
  }
}

void VecScale(TVector& v, int32_t n, long double factor) {
  for (int32_t i = 1; i <= n; ++i) v[i] = factor * v[i];
}

void VecAdd(const TVector& u, const TVector& v, int32_t n, TVector& w) {
  const TVector uc = u;
  const TVector vc = v;
  for (int32_t i = 1; i <= n; ++i) w[i] = uc[i] + vc[i];
}

long double VecDot(const TVector& u, const TVector& v, int32_t n) {
  long double sum = 0;
  for (int32_t i = 1; i <= n; ++i) sum += u[i] * v[i];
  return sum;
}

void MatVecMul(const TMatrix& x, const TVector& v, int32_t n, TVector& w) {
  const TVector vc = v;
  for (int32_t i = 1; i <= n; ++i) {
    long double sum = 0;
    for (int32_t j = 1; j <= n; ++j) sum += x(i, j) * vc[j];
    w[i] = sum;
  }
}

long double MatNorm1(const TMatrix& x, int32_t rows, int32_t cols) {
  long double norm = 0;
  for (int32_t j = 1; j <= cols; ++j) {
    long double sum = 0;
    for (int32_t i = 1; i <= rows; ++i) sum += std::fabs(x(i, j));
    if (sum > norm) norm = sum;
  }
  return norm;
}

namespace {

// Norm of row i (r) and column i (c) of A without the diagonal, with the
// companions that take part.
void OffDiagonalNorms(const TMatrix& a, int32_t n, const TMatrix* b, int32_t bCols,
                      const TMatrix* c, int32_t cRows, int32_t i, long double& colNorm,
                      long double& rowNorm) {
  colNorm = 0;
  rowNorm = 0;
  for (int32_t j = 1; j <= n; ++j) {
    if (j == i) continue;
    colNorm += std::fabs(a(j, i));
    rowNorm += std::fabs(a(i, j));
  }
  if (b) {
    long double sum = 0;
    for (int32_t k = 1; k <= bCols; ++k) sum += std::fabs((*b)(i, k));
    rowNorm += sum;
  }
  if (c) {
    long double sum = 0;
    for (int32_t k = 1; k <= cRows; ++k) sum += std::fabs((*c)(k, i));
    colNorm += sum;
  }
}

// The power of 2 that balances index i, or 1 when scaling would gain too little.
long double BalanceFactor(long double colNorm, long double rowNorm) {
  const long double sum = colNorm + rowNorm;
  // A non-finite norm never settles; such a matrix is left as it is.
  if (!std::isfinite(sum)) return 1;
  long double f = 1;
  while (colNorm < rowNorm / 2 && colNorm != 0) {
    f = 2 * f;
    colNorm = 4 * colNorm;
  }
  while (colNorm >= 2 * rowNorm && rowNorm != 0) {
    f = f / 2;
    colNorm = colNorm / 4;
  }
  return (colNorm + rowNorm) / f < 0.95L * sum ? f : 1;
}

void Balance(TMatrix& a, int32_t n, TMatrix* b, int32_t bCols, TMatrix* c, int32_t cRows,
             TVector& scale) {
  for (int32_t i = 1; i <= n; ++i) scale[i] = 1;
  if (n == 1) return;
  bool changed = true;
  while (changed) {
    changed = false;
    for (int32_t i = 1; i <= n; ++i) {
      long double colNorm;
      long double rowNorm;
      OffDiagonalNorms(a, n, b, bCols, c, cRows, i, colNorm, rowNorm);
      const long double f = BalanceFactor(colNorm, rowNorm);
      if (f == 1) continue;
      const long double g = 1 / f;
      scale[i] = scale[i] * f;
      for (int32_t j = 1; j <= n; ++j) a(i, j) = a(i, j) * g;
      for (int32_t j = 1; j <= n; ++j) a(j, i) = a(j, i) * f;
      if (b) {
        for (int32_t k = 1; k <= bCols; ++k) (*b)(i, k) = (*b)(i, k) * g;
      }
      if (c) {
        for (int32_t k = 1; k <= cRows; ++k) (*c)(k, i) = (*c)(k, i) * f;
      }
      changed = true;
    }
  }
}

void Unbalance(TMatrix& m, int32_t n, TMatrix* b, int32_t bCols, TMatrix* c, int32_t cRows,
               const TVector& scale) {
  for (int32_t i = 1; i <= n; ++i) {
    for (int32_t j = 1; j <= n; ++j) m(i, j) = scale[i] * m(i, j) / scale[j];
  }
  if (b) {
    for (int32_t i = 1; i <= n; ++i) {
      for (int32_t k = 1; k <= bCols; ++k) (*b)(i, k) = scale[i] * (*b)(i, k);
    }
  }
  if (c) {
    for (int32_t k = 1; k <= cRows; ++k) {
      for (int32_t j = 1; j <= n; ++j) (*c)(k, j) = (*c)(k, j) / scale[j];
    }
  }
}

bool UsesB(TBalanceMode mode) {
  return mode == TBalanceMode::kWithB || mode == TBalanceMode::kWithBoth;
}

bool UsesC(TBalanceMode mode) {
  return mode == TBalanceMode::kWithC || mode == TBalanceMode::kWithBoth;
}

}  // namespace

void BalanceMatrix(TMatrix& a, int32_t n, TMatrix& b, int32_t bCols, TMatrix& c, int32_t cRows,
                   TBalanceMode mode, TVector& scale) {
  Balance(a, n, UsesB(mode) ? &b : nullptr, bCols, UsesC(mode) ? &c : nullptr, cRows, scale);
}

void BalanceMatrix(TMatrix& a, int32_t n, TVector& scale) {
  Balance(a, n, nullptr, 0, nullptr, 0, scale);
}

void UnbalanceMatrix(TMatrix& m, int32_t n, TMatrix& b, int32_t bCols, TMatrix& c, int32_t cRows,
                     TBalanceMode mode, const TVector& scale) {
  Unbalance(m, n, UsesB(mode) ? &b : nullptr, bCols, UsesC(mode) ? &c : nullptr, cRows, scale);
}

void UnbalanceMatrix(TMatrix& m, int32_t n, const TVector& scale) {
  Unbalance(m, n, nullptr, 0, nullptr, 0, scale);
}

}  // namespace orb
