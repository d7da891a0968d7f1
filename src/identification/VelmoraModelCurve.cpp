#include "identification/VelmoraModelCurve.h"

#include <emmintrin.h>
#include <sleef.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "identification/VelmoraIdent.h"
#include "identification/VelmoraModelCurveAvx2.h"
#include "identification/VelmoraModelCurveKernels.h"

namespace velmora {

namespace {

// ---- The extended evaluation, as the methods define their models ----------

long double IntPower(long double base, int32_t exponent) {
  long double result = 1;
  for (; exponent > 0; exponent >>= 1) {
    if (exponent & 1) result *= base;
    base *= base;
  }
  return result;
}

// Below this exponent the decaying term of a response is less than 2^-76 even
// after a division by a root of at least kMinRoot, so 1 minus it rounds to 1 in
// extended precision (that takes less than 2^-65): the response is the gain
// times 1 without an exponential, whose underflow takes glibc's slow errno path.
constexpr long double kVanishing = -60;
constexpr long double kMinRoot = 0x1p-10L;

long double Response(const TPT1TtModel& m, long double t) {
  if (t < m.DeadTime) return 0;
  // Without a time constant the formula has no value from the dead time on.
  if (m.T1 == 0) return std::numeric_limits<long double>::quiet_NaN();
  const long double x = -(t - m.DeadTime) / m.T1;
  if (x < kVanishing) return m.Gain * 1;
  return m.Gain * (1 - std::exp(x));
}

long double Response(const TPT1T2Model& m, long double t) {
  const long double d = m.T1 - m.T2;
  if (d == 0) return std::numeric_limits<long double>::quiet_NaN();
  return m.Gain * (1 - m.T1 / d * std::exp(-t / m.T1) + m.T2 / d * std::exp(-t / m.T2));
}

long double Response(const TPTnModel& m, long double t) {
  if (m.T == 0) return std::numeric_limits<long double>::quiet_NaN();
  const long double x = t / m.T;
  const long double decay = std::exp(-x);
  long double s = 1;
  for (int32_t j = 0; j < m.Order; ++j) s -= (IntPower(x, j) / Factorial(j)) * decay;
  return m.Gain * s;
}

// The P-T2S response with the terms that do not depend on t formed once, as
// the formula forms them.
class TPT2SResponse {
 public:
  explicit TPT2SResponse(const TPT2SModel& m)
      : gain_(m.Gain),
        root_(std::sqrt(1 - m.D * m.D)),
        decay_(-m.D * m.W0),
        frequency_(m.W0 * root_),
        phase_(std::atan(m.D / root_)) {}
  long double operator()(long double t) const {
    const long double exponent = decay_ * t, angle = frequency_ * t - phase_;
    // The cosine of a large angle needs a slow reduction; where the decay has
    // made the whole term vanish it is not needed.
    if (exponent < kVanishing && root_ >= kMinRoot && std::isfinite(angle)) return gain_ * 1;
    return gain_ * (1 - std::exp(exponent) / root_ * std::cos(angle));
  }

 private:
  long double gain_, root_, decay_, frequency_, phase_;
};

long double Response(const TPT2SModel& m, long double t) {
  return TPT2SResponse(m)(t);
}

// The extended evaluation of a whole curve: per model, what can be formed
// once is.
template <typename Model>
class TExtendedResponse {
 public:
  explicit TExtendedResponse(const Model& m) : m_(m) {}
  long double operator()(long double t) const { return Response(m_, t); }

 private:
  Model m_;
};

template <>
class TExtendedResponse<TPT2SModel> : public TPT2SResponse {
 public:
  using TPT2SResponse::TPT2SResponse;
};

// ---- Doubles with an error bound -------------------------------------------
//
// A TBounded stands for an exact real x and holds a double V with |V - x| <= E.
// The exact reals are those of the extended expression evaluated without
// rounding on its extended inputs. Every double operation rounds to nearest, so
// its rounding error is at most 2^-53 of its result; kRound takes twice that.
// SLEEF's exp and cos stay within 1 ULP (at most 2^-52 of the result);
// kFunction takes twice that. kTiny covers an underflow in any one step.
//
// The extended evaluation runs the same expressions: each of its roundings is
// at most 2^-64 of its result and glibc's expl and cosl stay within a few ULP
// of 2^-63 (16 ULP are 2^-59), so each of its error sources is at most 1/128 of
// the one counted here for the same step, and its distance from the exact
// value is at most E / 128. The double result therefore lies within
// E (1 + 1/128) of the extended one; Decide takes 2 E, which also covers the
// rounding of the bound's own arithmetic and its second-order terms.

constexpr double kRound = 0x1p-52;
constexpr double kFunction = 0x1p-51;
constexpr double kTiny = 0x1p-1000;
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// SLEEF's bound for its cosine holds up to this magnitude of the argument.
constexpr double kCosineRange = 1e299;

struct TBounded {
  double V = 0;
  double E = 0;
};

TBounded Exact(double v) {
  return {v, 0};
}

TBounded FromExtended(long double x) {
  const double v = static_cast<double>(x);
  return {v, kRound * std::fabs(v) + kTiny};
}

TBounded Rounded(double v, double error) {
  return {v, error + kRound * std::fabs(v) + kTiny};
}

TBounded operator-(TBounded a) {
  return {-a.V, a.E};
}
TBounded operator+(TBounded a, TBounded b) {
  return Rounded(a.V + b.V, a.E + b.E);
}
TBounded operator-(TBounded a, TBounded b) {
  return Rounded(a.V - b.V, a.E + b.E);
}
TBounded operator*(TBounded a, TBounded b) {
  return Rounded(a.V * b.V, std::fabs(a.V) * b.E + std::fabs(b.V) * a.E + a.E * b.E);
}
// |a/b - x/y| <= (|a - x| + |a/b| |b - y|) / (|b| - |b - y|) while |b| > |b - y|.
TBounded operator/(TBounded a, TBounded b) {
  const double v = a.V / b.V;
  const double margin = std::fabs(b.V) - b.E;
  const double spread = (a.E + std::fabs(v) * b.E) / margin;
  return Rounded(v, std::isgreater(margin, 0) ? spread : kInfinity);
}
// A division by a positive integer, which is exact as a double.
TBounded operator/(TBounded a, int32_t b) {
  return Rounded(a.V / b, a.E / b);
}

// e^x for |x - a.V| <= a.E lies within e^a.V (e^a.E - 1) <= e^a.V (a.E + a.E^2)
// of e^a.V (a.E <= 1).
TBounded Exp(TBounded a, double value) {
  const double spread = (a.E + a.E * a.E) * (1 + kFunction);
  const double error = std::fabs(value) * (spread + kFunction) + kTiny;
  return {value, std::islessequal(a.E, 1) ? error : kInfinity};
}

// The cosine's slope is at most 1.
TBounded Cos(TBounded a, double value) {
  const double error = a.E + kFunction * std::fabs(value) + kTiny;
  return {value, std::islessequal(std::fabs(a.V), kCosineRange) ? error : kInfinity};
}

// The single of y when every real within the bound rounds to it (rounding is
// monotonic, so both ends agree then); false when the extended value decides.
bool Decide(TBounded y, float& out) {
  const double bound = 2 * y.E + kRound * std::fabs(y.V);
  const float low = static_cast<float>(y.V - bound);
  const float high = static_cast<float>(y.V + bound);
  out = low;
  // Both tests without a branch between them, so the loops vectorise.
  const bool bounded = std::isless(bound, kInfinity);
  const bool agree = std::bit_cast<uint32_t>(low) == std::bit_cast<uint32_t>(high);
  return bounded & agree;
}

// The gain that scales a whole response. A gain of exactly 0 (an analysis that
// found none) makes every finite response a zero, whose sign is the product of
// the signs: the rest decides it wherever its bound keeps it away from 0 and
// from infinity, where the product's bound alone could never choose between -0
// and +0.
struct TGain {
  explicit TGain(long double gain) : Value(FromExtended(gain)), Negative(std::signbit(gain)) {}
  TBounded Value;
  bool Negative;
};

// With ZeroGain the gain is exactly 0; the loops are compiled for each case, so
// the usual one stays as lean as without it.
template <bool ZeroGain>
bool Decide(const TGain& gain, TBounded rest, float& out) {
  if constexpr (ZeroGain) {
    out = gain.Negative != std::signbit(rest.V) ? -0.0f : 0.0f;
    return std::isless(2 * rest.E + kRound * std::fabs(rest.V), std::fabs(rest.V));
  } else {
    return Decide(gain.Value * rest, out);
  }
}

// 1 / T for a time constant T, so that each sample multiplies instead of
// dividing. The bound follows the reciprocal's rounding into every product;
// the extended path still divides once, and its single rounding is far below
// the two counted here, so the argument above holds as it stands.
TBounded Rate(long double timeConstant) {
  return Exact(1) / FromExtended(timeConstant);
}

// ---- Blocks of samples --------------------------------------------------------
//
// The curves run on blocks of a fixed size, in loops without branches, so
// the compiler vectorises them; the kernel takes the exponentials and cosines
// two or four at a time.

constexpr int32_t kBlock = 256;

// Arguments with their bounds and the function values of one block.
struct TBlock {
  alignas(32) double Argument[kBlock];
  alignas(32) double Bound[kBlock];
  alignas(32) double Value[kBlock];
  alignas(32) double Argument2[kBlock];
  alignas(32) double Bound2[kBlock];
  alignas(32) double Value2[kBlock];
  TBounded Decay[kBlock], Sum[kBlock], Term[kBlock];
  bool Decided[kBlock];

  void Set(int32_t i, TBounded a) {
    Argument[i] = a.V;
    Bound[i] = a.E;
  }
  void Set2(int32_t i, TBounded a) {
    Argument2[i] = a.V;
    Bound2[i] = a.E;
  }
  TBounded Exp1(int32_t i) const { return Exp({Argument[i], Bound[i]}, Value[i]); }
  TBounded Exp2(int32_t i) const { return Exp({Argument2[i], Bound2[i]}, Value2[i]); }
  TBounded Cos2(int32_t i) const { return Cos({Argument2[i], Bound2[i]}, Value2[i]); }
};

template <auto Function>
void Apply(const double* arguments, double* values, int32_t n) {
  for (int32_t i = 0; i < n; i += 2) _mm_store_pd(values + i, Function(_mm_load_pd(arguments + i)));
}

bool Always() {
  return true;
}
bool HasSse4() {
  return __builtin_cpu_supports("sse4.1");
}
bool HasAvx2() {
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

// SLEEF's variants by name rather than its own choice, so that a test can run
// each of them; all keep the 1-ULP bound, which is all the curves assume.
constexpr TCurveKernel kKernels[] = {
    {"Avx2", HasAvx2, ExpBlockAvx2, Apply<Sleef_cosd2_u10avx2128>},
    {"Avx2In128", HasAvx2, Apply<Sleef_expd2_u10avx2128>, Apply<Sleef_cosd2_u10avx2128>},
    {"Sse4", HasSse4, Apply<Sleef_expd2_u10sse4>, Apply<Sleef_cosd2_u10sse4>},
    {"Sse2", Always, Apply<Sleef_expd2_u10sse2>, Apply<Sleef_cosd2_u10sse2>},
};

class TPT1TtCurve {
 public:
  explicit TPT1TtCurve(const TPT1TtModel& m)
      : gain_(m.Gain), deadTime_(FromExtended(m.DeadTime)), rate1_(Rate(m.T1)) {
    // A single time t lies below the dead time exactly when it lies below the
    // smallest double not below it.
    start_ = static_cast<double>(m.DeadTime);
    if (start_ < m.DeadTime) start_ = std::nextafter(start_, kInfinity);
    valid_ = m.T1 != 0;
  }
  bool Valid() const { return valid_; }
  template <bool ZeroGain>
  void Run(const TCurveKernel& k, const float* t, float* y, TBlock& b) const {
    for (int32_t i = 0; i < kBlock; ++i) b.Set(i, -(Exact(t[i]) - deadTime_) * rate1_);
    k.Exp(b.Argument, b.Value, kBlock);
    for (int32_t i = 0; i < kBlock; ++i)
      b.Decided[i] = Decide<ZeroGain>(gain_, Exact(1) - b.Exp1(i), y[i]);
    // Before the dead time the response is 0; in a loop of its own, so the
    // one above stays free of the comparison and vectorises.
    for (int32_t i = 0; i < kBlock; ++i) {
      if (t[i] < start_) {
        y[i] = 0;
        b.Decided[i] = true;
      }
    }
  }

 private:
  TGain gain_;
  TBounded deadTime_, rate1_;
  double start_;
  bool valid_;
};

class TPT1T2Curve {
 public:
  explicit TPT1T2Curve(const TPT1T2Model& m)
      : gain_(m.Gain), rate1_(Rate(m.T1)), rate2_(Rate(m.T2)) {
    const long double d = m.T1 - m.T2;
    valid_ = d != 0;
    if (valid_) {
      c1_ = FromExtended(m.T1 / d);
      c2_ = FromExtended(m.T2 / d);
    }
  }
  bool Valid() const { return valid_; }
  template <bool ZeroGain>
  void Run(const TCurveKernel& k, const float* t, float* y, TBlock& b) const {
    for (int32_t i = 0; i < kBlock; ++i) {
      b.Set(i, -Exact(t[i]) * rate1_);
      b.Set2(i, -Exact(t[i]) * rate2_);
    }
    k.Exp(b.Argument, b.Value, kBlock);
    k.Exp(b.Argument2, b.Value2, kBlock);
    for (int32_t i = 0; i < kBlock; ++i)
      b.Decided[i] = Decide<ZeroGain>(gain_, Exact(1) - c1_ * b.Exp1(i) + c2_ * b.Exp2(i), y[i]);
  }

 private:
  TGain gain_;
  TBounded rate1_, rate2_, c1_, c2_;
  bool valid_;
};

class TPTnCurve {
 public:
  // Up to 12! the factorial is exact, and so is x^j / j! as a recurrence.
  static constexpr int32_t kMaxOrder = 12;

  explicit TPTnCurve(const TPTnModel& m) : gain_(m.Gain), rate_(Rate(m.T)), order_(m.Order) {
    valid_ = m.T != 0 && m.Order <= kMaxOrder;
  }
  bool Valid() const { return valid_; }
  template <bool ZeroGain>
  void Run(const TCurveKernel& k, const float* t, float* y, TBlock& b) const {
    for (int32_t i = 0; i < kBlock; ++i) {
      const TBounded x = Exact(t[i]) * rate_;
      b.Set(i, -x);
      b.Set2(i, x);
    }
    k.Exp(b.Argument, b.Value, kBlock);
    for (int32_t i = 0; i < kBlock; ++i) {
      b.Decay[i] = b.Exp1(i);
      b.Sum[i] = Exact(1);
      b.Term[i] = Exact(1);  // x^j / j!
    }
    for (int32_t j = 0; j < order_; ++j) {
      for (int32_t i = 0; i < kBlock && j > 0; ++i)
        b.Term[i] = b.Term[i] * TBounded{b.Argument2[i], b.Bound2[i]} / j;
      for (int32_t i = 0; i < kBlock; ++i) b.Sum[i] = b.Sum[i] - b.Term[i] * b.Decay[i];
    }
    for (int32_t i = 0; i < kBlock; ++i) b.Decided[i] = Decide<ZeroGain>(gain_, b.Sum[i], y[i]);
  }

 private:
  TGain gain_;
  TBounded rate_;
  int32_t order_;
  bool valid_;
};

class TPT2SCurve {
 public:
  // The per-sample invariants in extended precision, as the formula forms them.
  explicit TPT2SCurve(const TPT2SModel& m) : gain_(m.Gain) {
    const long double root = std::sqrt(1 - m.D * m.D);
    root_ = FromExtended(root);
    decay_ = FromExtended(-m.D * m.W0);
    frequency_ = FromExtended(m.W0 * root);
    phase_ = FromExtended(std::atan(m.D / root));
    valid_ = std::isfinite(root_.V) && std::isfinite(decay_.V) && std::isfinite(frequency_.V) &&
             std::isfinite(phase_.V);
  }
  bool Valid() const { return valid_; }
  template <bool ZeroGain>
  void Run(const TCurveKernel& k, const float* t, float* y, TBlock& b) const {
    for (int32_t i = 0; i < kBlock; ++i) {
      b.Set(i, decay_ * Exact(t[i]));
      b.Set2(i, frequency_ * Exact(t[i]) - phase_);
    }
    k.Exp(b.Argument, b.Value, kBlock);
    k.Cos(b.Argument2, b.Value2, kBlock);
    for (int32_t i = 0; i < kBlock; ++i)
      b.Decided[i] = Decide<ZeroGain>(gain_, Exact(1) - b.Exp1(i) / root_ * b.Cos2(i), y[i]);
  }

 private:
  TGain gain_;
  TBounded root_, decay_, frequency_, phase_;
  bool valid_;
};

// A block of times padded with zeros past the end of the curve.
struct TPadded {
  float Times[kBlock] = {};
  float Values[kBlock];
};

template <typename Curve, typename Model>
int32_t Evaluate(const TCurveKernel& kernel, const Model& model, const float* times, float* values,
                 int32_t n) {
  const Curve curve(model);
  const TExtendedResponse<Model> response(model);
  const bool zeroGain = model.Gain == 0;
  int32_t extended = 0;
  TBlock block;
  TPadded tail;
  for (int32_t begin = 0; begin < n; begin += kBlock) {
    const int32_t count = std::min(kBlock, n - begin);
    const float* t = times + begin;
    float* y = values + begin;
    if (count < kBlock) {
      std::copy_n(t, count, tail.Times);
      t = tail.Times;
      y = tail.Values;
    }
    if (curve.Valid() && zeroGain) {
      curve.template Run<true>(kernel, t, y, block);
    } else if (curve.Valid()) {
      curve.template Run<false>(kernel, t, y, block);
    } else {
      std::fill_n(block.Decided, count, false);
    }
    for (int32_t i = 0; i < count; ++i) {
      if (block.Decided[i]) continue;
      y[i] = static_cast<float>(response(t[i]));
      ++extended;
    }
    if (count < kBlock) std::copy_n(y, count, values + begin);
  }
  return extended;
}

int32_t Evaluate(const TCurveKernel& k, const TPT1TtModel& m, const float* t, float* y, int32_t n) {
  return Evaluate<TPT1TtCurve>(k, m, t, y, n);
}
int32_t Evaluate(const TCurveKernel& k, const TPT1T2Model& m, const float* t, float* y, int32_t n) {
  return Evaluate<TPT1T2Curve>(k, m, t, y, n);
}
int32_t Evaluate(const TCurveKernel& k, const TPTnModel& m, const float* t, float* y, int32_t n) {
  return Evaluate<TPTnCurve>(k, m, t, y, n);
}
int32_t Evaluate(const TCurveKernel& k, const TPT2SModel& m, const float* t, float* y, int32_t n) {
  return Evaluate<TPT2SCurve>(k, m, t, y, n);
}

}  // namespace

long double ModelResponse(const TClosedModel& model, long double t) {
  return std::visit([t](const auto& m) { return Response(m, t); }, model);
}

std::span<const TCurveKernel> CurveKernels() {
  return kKernels;
}

const TCurveKernel& FastestCurveKernel() {
  static const TCurveKernel& fastest =
      *std::find_if(std::begin(kKernels), std::end(kKernels),
                    [](const TCurveKernel& k) { return k.Supported(); });
  return fastest;
}

int32_t EvaluateModelCurveWith(const TCurveKernel& kernel, const TClosedModel& model,
                               const float* times, float* values, int32_t n) {
  return std::visit([&](const auto& m) { return Evaluate(kernel, m, times, values, n); }, model);
}

int32_t EvaluateModelCurve(const TClosedModel& model, const float* times, float* values,
                           int32_t n) {
  return EvaluateModelCurveWith(FastestCurveKernel(), model, times, values, n);
}

}  // namespace velmora
