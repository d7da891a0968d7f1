#include "Plant.h"

#include <charconv>
#include <cmath>
#include <string>

namespace velmora::host {

namespace {
using TMatrix = std::vector<long double>;  // square, row-major

TMatrix Multiply(const TMatrix& a, const TMatrix& b, std::size_t n) {
  TMatrix c(n * n, 0.0L);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t k = 0; k < n; ++k)
      for (std::size_t j = 0; j < n; ++j) c[i * n + j] += a[i * n + k] * b[k * n + j];
  return c;
}

// e^M by scaling and squaring of a Taylor series; ample for the few states here.
TMatrix Exponential(TMatrix m, std::size_t n) {
  long double norm = 0;
  for (std::size_t i = 0; i < n; ++i) {
    long double row = 0;
    for (std::size_t j = 0; j < n; ++j) row += std::fabs(m[i * n + j]);
    norm = std::fmax(norm, row);
  }
  int squarings = 0;
  while (norm > 0.25L) norm /= 2, ++squarings;
  for (auto& x : m) x = std::ldexp(x, -squarings);
  TMatrix result(n * n, 0.0L), term(n * n, 0.0L);
  for (std::size_t i = 0; i < n; ++i) result[i * n + i] = term[i * n + i] = 1;
  for (int k = 1; k <= 24; ++k) {
    term = Multiply(term, m, n);
    for (auto& x : term) x /= k;
    for (std::size_t i = 0; i < n * n; ++i) result[i] += term[i];
  }
  for (int s = 0; s < squarings; ++s) result = Multiply(result, result, n);
  return result;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

long double Number(std::string_view text, std::string_view key) {
  long double value = 0;
  if (!ParseNumber(Trim(text), value))
    throw EPlantError("Strecke: \"" + std::string(text) + "\" ist keine Zahl (" + std::string(key) +
                      ")");
  return value;
}

void Check(bool ok, const std::string& message) {
  if (!ok) throw EPlantError("Strecke: " + message);
}
}  // namespace

bool ParseNumber(std::string_view text, long double& value) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end && !text.empty() && std::isfinite(value);
}

TPlantParameters ParsePlant(std::string_view text) {
  TPlantParameters parameters;
  std::string_view lastKey;
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    const std::string_view item = Trim(text.substr(0, comma));
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    const std::size_t eq = item.find('=');
    const std::string_view key = eq == std::string_view::npos ? lastKey : Trim(item.substr(0, eq));
    const long double v = Number(eq == std::string_view::npos ? item : item.substr(eq + 1), key);
    if (key == "K") {
      parameters.Gain = v;
    } else if (key == "T") {
      Check(v >= 0, "eine Zeitkonstante darf nicht negativ sein");
      parameters.TimeConstants.push_back(v);
    } else if (key == "Ti") {
      Check(v > 0, "die Integrierzeit muss positiv sein");
      parameters.IntegralTime = v;
    } else if (key == "w0") {
      Check(v > 0, "w0 muss positiv sein");
      parameters.W0 = v;
    } else if (key == "D") {
      Check(v >= 0, "die Dämpfung D darf nicht negativ sein");
      parameters.Damping = v;
    } else if (key == "Tt") {
      Check(v >= 0, "die Totzeit darf nicht negativ sein");
      parameters.DeadTime = v;
    } else {
      Check(false, "unbekannter Schlüssel \"" + std::string(key) + "\" (K, T, Ti, w0, D, Tt)");
    }
    Check(eq != std::string_view::npos || key == "T", "eine Zahl ohne Schlüssel folgt nur auf T");
    lastKey = key;
  }
  return parameters;
}

TPlant::TPlant(const TPlantParameters& parameters) {
  // Each element adds its states; its input is the previous element's output.
  struct TElement {
    int States;
    long double A[2][2], B[2];
  };
  std::vector<TElement> chain;
  for (long double t : parameters.TimeConstants)
    if (t > 0) chain.push_back({1, {{-1 / t, 0}, {0, 0}}, {1 / t, 0}});
  if (parameters.IntegralTime > 0)
    chain.push_back({1, {{0, 0}, {0, 0}}, {1 / parameters.IntegralTime, 0}});
  if (parameters.W0 > 0) {
    const long double w = parameters.W0;
    chain.push_back({2, {{0, 1}, {-w * w, -2 * parameters.Damping * w}}, {0, w * w}});
  }
  for (const auto& e : chain) FOrder += e.States;
  const std::size_t n = FOrder;
  FA.assign(n * n, 0.0L);
  FB.assign(n, 0.0L);
  FC.assign(n, 0.0L);
  FState.assign(n, 0.0L);
  // An element's output is its first state; the first element takes the plant input.
  std::size_t first = 0;
  for (std::size_t k = 0; k < chain.size(); ++k) {
    const auto& e = chain[k];
    for (int i = 0; i < e.States; ++i) {
      for (int j = 0; j < e.States; ++j) FA[(first + i) * n + first + j] = e.A[i][j];
      if (k == 0)
        FB[first + i] = e.B[i];
      else
        FA[(first + i) * n + first - chain[k - 1].States] = e.B[i];
    }
    first += e.States;
  }
  if (n == 0)
    FD = parameters.Gain;
  else
    FC[n - chain.back().States] = parameters.Gain;
}

long double TPlant::Output(long double u) const {
  long double y = FD * u;
  for (std::size_t i = 0; i < FOrder; ++i) y += FC[i] * FState[i];
  return y;
}

void TPlant::Advance(long double h, long double u) {
  if (FOrder == 0 || h <= 0) return;
  const TDiscrete& d = Discretise(h);
  std::vector<long double> next(FOrder, 0.0L);
  for (std::size_t i = 0; i < FOrder; ++i) {
    next[i] = d.Gamma[i] * u;
    for (std::size_t j = 0; j < FOrder; ++j) next[i] += d.Phi[i * FOrder + j] * FState[j];
  }
  FState = std::move(next);
}

// Phi = e^(A·h) and Gamma = ∫ e^(A·s) ds · B from the exponential of [[A, B], [0, 0]]·h.
const TPlant::TDiscrete& TPlant::Discretise(long double h) {
  if (FCached.Step == h) return FCached;
  if (FScratch.Step == h) return FScratch;
  TDiscrete& target = FCached.Step < 0 ? FCached : FScratch;
  const std::size_t n = FOrder, m = n + 1;
  TMatrix augmented(m * m, 0.0L);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) augmented[i * m + j] = FA[i * n + j] * h;
    augmented[i * m + n] = FB[i] * h;
  }
  const TMatrix e = Exponential(std::move(augmented), m);
  target.Step = h;
  target.Phi.assign(n * n, 0.0L);
  target.Gamma.assign(n, 0.0L);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) target.Phi[i * n + j] = e[i * m + j];
    target.Gamma[i] = e[i * m + n];
  }
  return target;
}

}  // namespace velmora::host
