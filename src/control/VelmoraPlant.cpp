#include "control/VelmoraPlant.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>

namespace velmora {

namespace {

bool AllFinite(const std::vector<double>& values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// prod (1 + T_i s), coefficients from s^0 upwards.
std::vector<double> LagPolynomial(const std::vector<double>& lags) {
  std::vector<double> p{1};
  for (double t : lags) {
    p.push_back(0);
    for (size_t k = p.size() - 1; k > 0; --k) p[k] += t * p[k - 1];
  }
  return p;
}

// The lags sorted from the largest down, zeros dropped; nothing when one is
// negative or not finite.
std::optional<std::vector<double>> SortedLags(std::vector<double> lags) {
  if (!AllFinite(lags) || std::any_of(lags.begin(), lags.end(), [](double t) { return t < 0; }))
    return std::nullopt;
  std::erase(lags, 0.0);
  std::sort(lags.begin(), lags.end(), std::greater<>());
  return lags;
}

double SumFrom(const std::vector<double>& lags, size_t first) {
  return first < lags.size() ? std::accumulate(lags.begin() + first, lags.end(), 0.0) : 0.0;
}

double LagOr0(const std::vector<double>& lags, size_t i) {
  return i < lags.size() ? lags[i] : 0;
}

// The half rule on sorted lags with `kept` lags kept (the integrator counts as
// the first kept lag): the first neglected lag is shared, the rest is delay.
// Returns the last kept lag as it grows and the effective dead time.
std::pair<double, double> HalfRule(const std::vector<double>& lags, size_t kept, double L) {
  const double shared = LagOr0(lags, kept) / 2;
  const double last = kept > 0 ? LagOr0(lags, kept - 1) + shared : 0;
  return {last, L + shared + SumFrom(lags, kept + 1)};
}

TPlant DescribeLags(double K, const std::vector<double>& lags, double L) {
  TPlant plant{{{K}, LagPolynomial(lags), L}, {}, std::nullopt};
  const auto [t, l] = HalfRule(lags, 1, L);
  plant.FirstOrder = {false, K, t, l};
  if (lags.size() >= 2) {
    const auto [t2, l2] = HalfRule(lags, 2, L);
    plant.SecondOrder = TSecondOrder{false, K, lags[0], t2, l2};
  }
  return plant;
}

}  // namespace

bool IsValidTransfer(const TPlantTransfer& transfer) {
  const auto& num = transfer.Num;
  const auto& den = transfer.Den;
  if (den.empty() || num.empty() || !AllFinite(num) || !AllFinite(den)) return false;
  if (!std::isfinite(transfer.DeadTime) || transfer.DeadTime < 0) return false;
  if (den.back() == 0) return false;
  return num.size() <= den.size();
}

std::optional<TPlant> LagPlant(double K, std::vector<double> lags, double L) {
  const auto sorted = SortedLags(std::move(lags));
  if (!sorted || !std::isfinite(K) || !std::isfinite(L) || L < 0) return std::nullopt;
  return DescribeLags(K, *sorted, L);
}

std::optional<TPlant> IntegratingPlant(double KI, std::vector<double> lags, double L) {
  const auto sorted = SortedLags(std::move(lags));
  if (!sorted || !std::isfinite(KI) || !std::isfinite(L) || L < 0) return std::nullopt;
  std::vector<double> den = LagPolynomial(*sorted);
  den.insert(den.begin(), 0.0);
  TPlant plant{{{KI}, den, L}, {true, KI, 0, HalfRule(*sorted, 0, L).second}, std::nullopt};
  if (!sorted->empty()) {
    const auto [t2, l2] = HalfRule(*sorted, 1, L);
    plant.SecondOrder = TSecondOrder{true, KI, 0, t2, l2};
  }
  return plant;
}

// A damped pair (D >= 1) is two real lags (D +- sqrt(D^2 - 1)) / w0 and reduces
// by the half rule as they are. An oscillating pair (D < 1) has no real lags;
// it is described by the magnitude of its poles, two lags of 1/w0 each. That is
// the critically damped plant with the same natural frequency, which the
// damped case meets continuously at D = 1, and it keeps the rules away from
// the ever faster settings that matching the lag sum 2 D/w0 would give as D
// falls. The closed loop is still evaluated on the oscillating plant itself.
std::optional<TPlant> OscillatingPlant(double K, double D, double w0, double L) {
  if (!std::isfinite(D) || !std::isfinite(w0) || D < 0 || w0 <= 0) return std::nullopt;
  const double root = D >= 1 ? std::sqrt(D * D - 1) : 0;
  const double t1 = D >= 1 ? (D + root) / w0 : 1 / w0;
  const double t2 = D >= 1 ? 1 / (w0 * w0 * t1) : 1 / w0;
  auto plant = LagPlant(K, {t1, t2}, L);
  if (plant) plant->Transfer.Den = {1, 2 * D / w0, 1 / (w0 * w0)};
  return plant;
}

TFirstOrder TangentDescription(double KS, double Tu, double Tg) {
  return {false, KS, Tg, Tu};
}

}  // namespace velmora
