// Synthetic step responses for the methods that read level crossings: exact
// lag responses and piecewise-linear records whose samples meet chosen levels
// exactly.
#pragma once

#include <cmath>
#include <utility>
#include <vector>

namespace velmora::test {

// Linear between the knots (index, value), which rise in index, then flat at
// the last value for `tail` more samples.
inline std::vector<float> Ladder(const std::vector<std::pair<int, long double>>& knots,
                                 int tail = 10) {
  std::vector<float> y;
  for (size_t k = 1; k < knots.size(); ++k) {
    const auto [i0, y0] = knots[k - 1];
    const auto [i1, y1] = knots[k];
    for (int i = i0; i < i1; ++i)
      y.push_back(static_cast<float>(y0 + (y1 - y0) * (i - i0) / (i1 - i0)));
  }
  y.insert(y.end(), tail + 1, static_cast<float>(knots.back().second));
  return y;
}

// Unit-step response of 1 / ((1 + a s)(1 + b s)) delayed by tt.
inline long double PT2TtResponse(long double t, long double a, long double b, long double tt) {
  if (t <= tt) return 0;
  t -= tt;
  return 1 - a / (a - b) * std::exp(-t / a) + b / (a - b) * std::exp(-t / b);
}

// Unit-step response of 1 / ((1 + a s)(1 + b s)^2) delayed by tt.
inline long double PT3TtResponse(long double t, long double a, long double b, long double tt) {
  if (t <= tt) return 0;
  t -= tt;
  const long double d = a - b;
  return 1 - a * a / (d * d) * std::exp(-t / a) - b * (b - 2 * a) / (d * d) * std::exp(-t / b) +
         t / d * std::exp(-t / b);
}

}  // namespace velmora::test
