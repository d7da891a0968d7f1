// Thal-Larsen method: a P-T3-Tt model with one time constant T1 and a double
// time constant T2 = T3, from the times of 10 %, 40 % and 80 % of the final
// value and a table indexed by their shape ratio.
#include "identification/VelmoraFrame.h"
#include "identification/VelmoraIdent.h"
#include "identification/VelmoraMethodTools.h"
#include "identification/VelmoraMethods.h"

namespace velmora {

namespace {

struct TThalLarsenRow {
  long double X;    // (T80 - T10) / (T40 - T10)
  long double Mue;  // T2 / T1
  long double P;    // (T80 - T10) / T1
  long double Q;    // (T40 - Tt) / T1
};

constexpr TThalLarsenRow kThalLarsenTable[17] = {
    {3.72L, 0.0L, 1.4L, 0.4L},    {3.64L, 0.04L, 1.45L, 0.58L}, {3.54L, 0.08L, 1.5L, 0.65L},
    {3.4L, 0.12L, 1.55L, 0.76L},  {3.24L, 0.16L, 1.62L, 0.83L}, {3.12L, 0.2L, 1.65L, 0.93L},
    {3.04L, 0.24L, 1.72L, 0.98L}, {2.96L, 0.28L, 1.75L, 1.05L}, {2.9L, 0.32L, 1.81L, 1.13L},
    {2.86L, 0.36L, 1.88L, 1.21L}, {2.81L, 0.4L, 1.96L, 1.3L},   {2.79L, 0.44L, 2.02L, 1.34L},
    {2.76L, 0.48L, 2.1L, 1.42L},  {2.75L, 0.52L, 2.17L, 1.51L}, {2.74L, 0.56L, 2.26L, 1.59L},
    {2.73L, 0.6L, 2.34L, 1.66L},  {2.72L, 0.64L, 2.42L, 1.72L},
};

constexpr long double kMinShape = 2.72L;
constexpr long double kMaxShape = 3.72L;

}  // namespace

bool LookupThalLarsen(long double x, long double& mue, long double& p, long double& q) {
  for (size_t k = 0; k + 1 < std::size(kThalLarsenTable); ++k) {
    const TThalLarsenRow& hi = kThalLarsenTable[k];
    const TThalLarsenRow& lo = kThalLarsenTable[k + 1];
    if (hi.X >= x && x >= lo.X) {
      const long double f = (x - hi.X) / (lo.X - hi.X);
      mue = Interpolate(hi.Mue, lo.Mue, f);
      p = Interpolate(hi.P, lo.P, f);
      q = Interpolate(hi.Q, lo.Q, f);
      return true;
    }
  }
  return false;
}

int CalcThalLarsen(TBlockState& state) {
  const int check = CheckCommonPreconditions(state, state.Type1RB);
  if (check != kResultOk) return check;
  const int32_t n = state.FNormTime.Count();
  const float* y = state.FNormOutput.Data();
  const long double dt = StepWidth(state);
  const long double yEnd = FinalValue(y, n);

  int32_t k = 1;
  const auto c10 = FindLevelCrossing(state, dt, 0.1L * yEnd, k);
  const auto c40 = c10 ? FindLevelCrossing(state, dt, 0.4L * yEnd, k) : std::nullopt;
  const auto c80 = c40 ? FindLevelCrossing(state, dt, 0.8L * yEnd, k) : std::nullopt;
  if (!c80) return kResultTooFewValues;
  const long double t10 = c10->Time, t40 = c40->Time, t80 = c80->Time;
  state.T10TLEdit.SetValue(t10);
  state.T40TLEdit.SetValue(t40);
  state.T80TLEdit.SetValue(t80);

  // Equal 10 % and 40 % times leave the shape ratio without a value: no table row fits.
  if (t40 == t10) return kThalLarsenNotApplicable;
  const long double x = (t80 - t10) / (t40 - t10);
  if (x < kMinShape || x > kMaxShape) return kThalLarsenNotApplicable;
  long double mue = 0, p = 0, q = 0;
  LookupThalLarsen(x, mue, p, q);

  state.T1TLEdit.SetValue((t80 - t10) / p);
  state.T2TLEdit.SetValue(state.T1TLEdit.GetValue() * mue);
  state.MueTLEdit.SetValue(mue);
  const long double tt = t40 - q * state.T1TLEdit.GetValue();
  if (tt > 0) state.TtTLEdit.SetValue(tt);
  return kResultOk;
}

void ThalLarsenModel(TBlockState& state) {
  const long double t1 = state.T1TLEdit.GetValue();
  const long double t2 = state.T2TLEdit.GetValue();
  const orb::TTransferModel model =
      LagModel(PlantGain(state), {1, t1 + 2 * t2, 2 * t1 * t2 + t2 * t2, t1 * t2 * t2},
               state.TtTLEdit.GetValue());
  SimulatedModelCommand(state, model, state.FQSTLEdit, state.MeanErrorTLEdit);
}

void ThalLarsenButtonClick(TBlockState& state) {
  RunMethod(MethodOf(CalcThalLarsen), state);
}

}  // namespace velmora
