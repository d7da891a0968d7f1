#include "compare/VelmoraConstruction.h"

#include <cstdint>
#include <cstdio>
#include <span>

#include "identification/VelmoraMethodTools.h"
#include "identification/VelmoraMethods.h"

namespace velmora {

namespace {

struct TSamples {
  const float* T;
  const float* Y;
  int32_t N;
};

// The output as the methods read it: the smoothed copy while smoothing is on.
TSamples Samples(const TBlockState& state) {
  const orb::TSingleList& output = state.AnalysedOutput();
  return {state.FNormTime.Data(), output.Data(), std::min(state.FNormTime.Count(), output.Count())};
}

// The mean of the last three samples, as most rules take the final value.
double FinalValue(const TSamples& s) {
  return (static_cast<double>(s.Y[s.N - 1]) + s.Y[s.N - 2] + s.Y[s.N - 3]) / 3;
}

// The tangent at the steepest point from its zero at Tu to the final value at
// Tu + Tg, and the line of the final value.
TConstruction Tangent(const TBlockState& state, const TSamples& s, double tu, double tg) {
  TConstruction c;
  const double dt = static_cast<double>(s.T[1]) - s.T[0];
  long double slope = 0;
  int32_t centre = 0;
  if (!SteepestSlope(s.Y, s.N, dt, slope, centre)) return c;
  const double top = state.Type1RB ? static_cast<double>(slope) * tg : s.Y[s.N - 1];
  const double end = state.Type1RB ? tu + tg : tu + top / static_cast<double>(slope);
  c.Lines.push_back({tu, 0, end, top});
  c.Lines.push_back({s.T[0], top, s.T[s.N - 1], top});
  c.Points.push_back({s.T[centre], s.Y[centre], "Wendepunkt"});
  c.Points.push_back({tu, 0, "Tu"});
  if (state.Type1RB) {
    c.Lines.push_back({end, 0, end, top});
    c.Points.push_back({end, top, "Tu + Tg"});
  }
  return c;
}

// Each level fraction x final where the rules find it, with its level line
// from the start and a drop line to the time axis.
TConstruction LevelPoints(const TBlockState& state, const TSamples& s, double final,
                          std::span<const double> fractions) {
  TConstruction c;
  const long double dt = static_cast<long double>(s.T[1]) - s.T[0];
  int32_t k = 1;
  for (const double fraction : fractions) {
    const double level = fraction * final;
    const auto crossing = FindLevelCrossing(state, dt, level, k);
    if (!crossing) break;
    const double t = static_cast<double>(crossing->Time);
    char label[16];
    std::snprintf(label, sizeof label, "%g %%", fraction * 100);
    c.Lines.push_back({s.T[0], level, t, level});
    c.Lines.push_back({t, level, t, 0});
    c.Points.push_back({t, level, label});
  }
  return c;
}

// The final value, its first two upward crossings (the period) and the first
// two maxima above it.
TConstruction Extrema(const TSamples& s) {
  TConstruction c;
  const double final = s.Y[s.N - 1];
  c.Lines.push_back({s.T[0], final, s.T[s.N - 1], final});
  TOscillation o;
  if (ScanOscillation(s.Y, s.T, s.N, o)) {
    c.Points.push_back({static_cast<double>(o.Tc1), final, "Tc1"});
    c.Points.push_back({static_cast<double>(o.Tc2), final, "Tc2"});
  }
  const char* labels[] = {"Mp1", "Mp2"};
  int found = 0;
  for (int32_t i = 2; i < s.N && found < 2; ++i)
    if (s.Y[i - 2] < s.Y[i - 1] && s.Y[i - 1] >= s.Y[i] && s.Y[i - 1] > final) {
      c.Lines.push_back({s.T[i - 1], final, s.T[i - 1], s.Y[i - 1]});
      c.Points.push_back({s.T[i - 1], s.Y[i - 1], labels[found++]});
    }
  return c;
}

// The samples 10 before and after the centres of Naslin's two secants: the middle
// of the record for T1, a hundredth (a tenth below 1000 samples) for T2.
TConstruction SecantPoints(const TSamples& s) {
  TConstruction c;
  const int32_t d = s.N >= 1000 ? s.N / 100 : s.N / 10;
  const std::pair<int32_t, const char*> centres[] = {{d, "T2"}, {s.N / 2, "T1"}};
  for (const auto& [centre, label] : centres)
    for (const int32_t i : {centre - 10, centre + 10})
      if (i >= 0 && i < s.N) c.Points.push_back({s.T[i], s.Y[i], label});
  return c;
}

double Value(orb::TRealEdit& edit) {
  return static_cast<double>(edit.GetValue());
}

TConstruction RuleConstruction(TBlockState& state, const TSamples& s,
                               const TConstructionRule& rule) {
  switch (rule.Kind) {
    case TConstructionKind::kTangent:
      return Tangent(state, s, Value(state.*rule.Tu), Value(state.*rule.Tg));
    case TConstructionKind::kLevels:
      return LevelPoints(state, s, rule.MeanFinalValue ? FinalValue(s) : s.Y[s.N - 1], rule.Levels);
    case TConstructionKind::kExtrema:
      return Extrema(s);
    case TConstructionKind::kSecants:
      return SecantPoints(s);
  }
  return {};
}

}  // namespace

TConstruction MethodConstruction(TBlockState& state, std::string_view method) {
  const TMethod* row = FindMethod(method);
  const TSamples s = Samples(state);
  if (!row || s.N < 10) return {};
  return RuleConstruction(state, s, row->Construction);
}

}  // namespace velmora
