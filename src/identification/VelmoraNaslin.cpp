// Naslin method: the remaining deviation of a P-T1-T2 response is a sum of two
// decaying exponentials. On a decimal logarithmic scale the slow one is a line
// whose slope gives T1; what remains after subtracting it gives T2.
#include <cmath>

#include "components/OrbList.h"
#include "identification/VelmoraFrame.h"
#include "identification/VelmoraIdent.h"
#include "identification/VelmoraMethodTools.h"
#include "identification/VelmoraMethods.h"

namespace velmora {

namespace {

// A decay e^(-t/T) has the decimal-logarithm slope kSlopeFactor / T.
constexpr long double kSlopeFactor = -0.4343L;
constexpr int32_t kFineRecord = 1000;

// The decimal logarithms, as singles, of deviation(k) for k = 0 .. N-2 up to
// the first deviation that is not positive or not finite, and at most up to
// `last`: entries after it are never read. Only a few entries are read at all,
// so each logarithm is taken when it is read.
template <typename Deviation>
class TLogSeries {
 public:
  TLogSeries(int32_t n, int32_t last, Deviation deviation) : deviation_(deviation) {
    for (; count_ <= n - 2 && count_ <= last; ++count_) {
      const long double arg = deviation_(count_);
      if (!(arg > 0) || !std::isfinite(arg)) break;
    }
  }
  int32_t Count() const { return count_; }
  long double operator[](int32_t k) const { return static_cast<float>(std::log10(deviation_(k))); }

 private:
  Deviation deviation_;
  int32_t count_ = 0;
};

// The secant slope of the logarithms between the samples c - 10 and c + 10;
// false where the series is too short or the slope has no value.
template <typename Deviation>
bool SecantSlope(const TLogSeries<Deviation>& logs, const orb::TSingleList& time, int32_t c,
                 long double& slope) {
  if (c - 10 < 0 || c + 10 >= logs.Count()) return false;
  const long double dt = time.GetValue(c + 10) - time.GetValue(c - 10);
  if (dt == 0) return false;
  slope = (logs[c + 10] - logs[c - 10]) / dt;
  return slope != 0;
}

// T1 and T2 from the two series; kResultOk or the code of the part that failed.
int NaslinTimeConstants(const TBlockState& state, long double& t1, long double& t2) {
  const int32_t n = state.FNormTime.Count();
  const int32_t h = n / 2;
  const float* y = state.AnalysedOutput().Data();
  const float* t = state.FNormTime.Data();
  const long double yMax = state.AnalysedOutput().GetMax();

  const TLogSeries slowDecay(n, h + 10, [&](int32_t k) { return yMax - y[k]; });
  long double m1 = 0;
  if (!SecantSlope(slowDecay, state.FNormTime, h, m1)) return kNaslinNoSlowDecay;
  t1 = kSlopeFactor / m1;
  const long double a1 = std::pow(10.0L, slowDecay[h - 1] - m1 * t[h - 1]);
  if (!std::isfinite(a1)) return kNaslinNumericalFault;

  const int32_t d = n >= kFineRecord ? n / 100 : n / 10;
  const TLogSeries fastDecay(n, d + 10, [&](int32_t k) {
    return static_cast<long double>(y[k]) - yMax + a1 * std::exp(-t[k] / t1);
  });
  long double m2 = 0;
  if (!SecantSlope(fastDecay, state.FNormTime, d, m2)) return kNaslinNoFastDecay;
  t2 = kSlopeFactor / m2;
  return kResultOk;
}

}  // namespace

int CalcNaslin(TBlockState& state) {
  if (state.Type3RB) return kResultUnsuitableType;
  if (state.FNormTime.Count() < 100) return kResultTooFewValues;
  const int check = CheckCommonPreconditions(state, true);
  if (check != kResultOk) return check;
  TBusyCursor busy;
  long double t1 = 0, t2 = 0;
  const int fault = NaslinTimeConstants(state, t1, t2);
  if (fault != kResultOk) return fault;
  state.T1NaslinEdit.SetValue(t1);
  state.T2NaslinEdit.SetValue(t2);
  return kResultOk;
}

void NaslinModel(TBlockState& state) {
  PT1T2ModelCommand(state, state.T1NaslinEdit, state.T2NaslinEdit, state.FQSNaslinEdit,
                    state.MeanErrorNaslinEdit);
}

void NaslinButtonClick(TBlockState& state) {
  RunMethod(MethodOf(CalcNaslin), state);
}

}  // namespace velmora
