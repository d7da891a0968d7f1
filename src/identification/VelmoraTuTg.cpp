// Tu/Tg method: the tangent at the steepest rise gives the delay time Tu and
// the rise time Tg; their ratio picks the two time constants of a P-T1-T2
// model from a fixed table.
#include <cmath>

#include "identification/VelmoraFrame.h"
#include "identification/VelmoraIdent.h"
#include "identification/VelmoraMethodTools.h"
#include "identification/VelmoraMethods.h"

namespace velmora {

namespace {

struct TTuTgRow {
  long double X;  // Tg/Tu
  long double A;  // Tg/T1
  long double B;  // T2/T1
};

constexpr TTuTgRow kTuTgTable[21] = {
    {20.09L, 1.29L, 0.1L},   {13.97L, 1.5L, 0.2L},  {11.91L, 1.68L, 0.3L},  {10.91L, 1.84L, 0.4L},
    {10.35L, 2.0L, 0.5L},    {10.03L, 2.15L, 0.6L}, {9.83L, 2.3L, 0.7L},    {9.72L, 2.44L, 0.8L},
    {9.66L, 2.58L, 0.9L},    {9.65L, 2.7L, 0.99L},  {9.66L, 2.87L, 1.11L},  {9.7L, 2.99L, 1.2L},
    {10.35L, 4.0L, 2.0L},    {11.5L, 5.2L, 3.0L},   {12.73L, 6.35L, 4.0L},  {13.97L, 7.48L, 5.0L},
    {15.22L, 8.59L, 6.0L},   {16.45L, 9.68L, 7.0L}, {17.67L, 10.77L, 8.0L}, {18.88L, 11.84L, 9.0L},
    {20.09L, 12.92L, 10.0L},
};

constexpr long double kMinRatio = 9.65L;
constexpr long double kMaxRatio = 20.09L;

}  // namespace

bool LookupTuTg(long double r, long double& a, long double& b) {
  for (size_t k = 0; k + 1 < std::size(kTuTgTable); ++k) {
    const TTuTgRow& lo = kTuTgTable[k];
    const TTuTgRow& hi = kTuTgTable[k + 1];
    if (lo.X <= r && r <= hi.X) {
      const long double f = (r - lo.X) / (hi.X - lo.X);
      a = Interpolate(lo.A, hi.A, f);
      b = Interpolate(lo.B, hi.B, f);
      return true;
    }
  }
  return false;
}

int CalcTuTg(TBlockState& state) {
  const int check = CheckCommonPreconditions(state, !state.Type3RB);
  if (check != kResultOk) return check;
  const int32_t n = state.FNormTime.Count();
  const float* y = state.FNormOutput.Data();
  const long double dt = StepWidth(state);
  long double s = 0;
  int32_t w = 0;
  if (!SteepestSlope(y, n, dt, s, w)) return kTuTgNumericalFault;
  if (s == 0) s = kMinSlope;
  // The model has a final value, so a plant without self-regulation has no Tg.
  if (!state.Type1RB) return kTuTgWithoutSelfRegulation;
  const long double tw = dt * w;

  const long double yEnd = FinalValue(y, n, TThirds::kTimesOneThird);
  long double tu = tw - std::fabs(y[w] / s);
  if (tu < 0) tu = kMinSlope;
  const long double tg = std::fabs(yEnd / s);
  state.TgTuTgEdit.SetValue(tg);
  state.TuTuTgEdit.SetValue(tu);
  state.TgTuEdit.SetValue(tu != 0 ? tg / tu : 0);

  const long double r = state.TgTuEdit.GetValue();
  if (r < kMinRatio) return kTuTgRatioTooSmall;
  if (r > kMaxRatio) return kTuTgRatioTooLarge;
  long double a = 0, b = 0;
  if (LookupTuTg(r, a, b)) {
    state.T1TuTgEdit.SetValue(state.TgTuTgEdit.GetValue() / a);
    state.T2TuTgEdit.SetValue(state.T1TuTgEdit.GetValue() * b);
  }
  return kResultOk;
}

void TuTgModel(TBlockState& state) {
  PT1T2ModelCommand(state, state.T1TuTgEdit, state.T2TuTgEdit, state.FQSTuTgEdit,
                    state.MeanErrorTuTgEdit);
}

void TuTgRefused(TBlockState& state) {
  for (orb::TRealEdit* field :
       {&state.T1TuTgEdit, &state.T2TuTgEdit, &state.FQSTuTgEdit, &state.MeanErrorTuTgEdit})
    field->SetValue(0);
}

void PT1T2TuTgButtonClick(TBlockState& state) {
  RunMethod(MethodOf(CalcTuTg), state);
}

}  // namespace velmora
