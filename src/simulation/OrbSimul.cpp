#include "simulation/OrbSimul.h"

#include <algorithm>
#include <cmath>

#include "components/OrbMessages.h"
#include "components/OrbString.h"

namespace orb {

namespace {

constexpr long double kTolerance = 1e-10L;
constexpr int32_t kTermBound = 20;
// Beyond this magnitude the model is taken as unstable and the run stops.
constexpr long double kOverflowLimit = 1e15L;
constexpr int32_t kDeadTimeText = 1189;
constexpr int32_t kDeadTimeCaption = 1002;

TMatrix ScaledIdentity(int32_t n, long double value) {
  TMatrix m;
  for (int32_t i = 1; i <= n; ++i) m(i, i) = value;
  return m;
}

// Nearest integer, halves to the even neighbour, whatever the rounding mode.
long double RoundHalfEven(long double value) {
  const long double below = std::floor(value);
  const long double rest = value - below;
  if (rest > 0.5L) return below + 1;
  if (rest < 0.5L) return below;
  return std::fmod(below, 2.0L) == 0 ? below : below + 1;
}

bool IsSimulable(const TTransferModel& model, int32_t n, long double step) {
  const int32_t order = model.DenDegree;
  return order >= 1 && order <= kMaxOrder && model.NumDegree >= 0 && model.NumDegree <= order &&
         model.Den[order] != 0 && n >= 2 && step > 0 && std::isfinite(step) && model.DeadTime >= 0;
}

// The series of Psi for the scaled step: Psi = sum of A^(k-1) step^k / k!.
void SumSeries(const TMatrix& a, int32_t n, long double step, long double s, long double tolerance,
               int32_t termBound, TMatrix& psi) {
  TMatrix r = ScaledIdentity(n, step);
  psi = r;
  int32_t rows;
  int32_t cols;
  for (int32_t k = 2;; ++k) {
    MatMul(a, r, n, n, n, r, rows, cols);
    MatScale(r, n, n, step / k);
    MatAdd(r, psi, n, n, psi, rows, cols);
    const long double ratio = static_cast<long double>(k + 2) / (k + 1);
    const long double error = MatNorm1(r, n, n) * s * ratio * step / (k + 1);
    if (tolerance > error || k > termBound) return;
  }
}

// Psi(2T) = 2 Psi(T) + Psi(T) A Psi(T).
void DoubleStep(const TMatrix& a, int32_t n, TMatrix& psi) {
  TMatrix w;
  TMatrix v;
  int32_t rows;
  int32_t cols;
  MatMul(a, psi, n, n, n, w, rows, cols);
  MatMul(psi, w, n, n, n, v, rows, cols);
  MatAdd(v, psi, n, n, v, rows, cols);
  MatAdd(v, psi, n, n, psi, rows, cols);
}

// The shifting buffer of k places is a ring read k places behind its head.
template <typename T>
T PushDelayed(TDelayRing<T>& buffer, int32_t k, T y) {
  if (k == 0) return y;
  int32_t tail = buffer.Head - k;
  if (tail < 0) tail += kMaxDelaySteps;
  const T delayed = buffer.Values[tail];
  buffer.Values[buffer.Head] = y;
  if (++buffer.Head == kMaxDelaySteps) buffer.Head = 0;
  return delayed;
}

// The sampled model that the grid loop runs.
struct TSampledModel {
  int32_t Order;
  TMatrix Phi;
  TVector Gamma;
  TVector C;
  long double D;
};

// The coefficients of the grid loop as they are stored.
class TExtendedCoefficients {
 public:
  explicit TExtendedCoefficients(const TSampledModel& model) : model_(model) {}
  long double Phi(int32_t r, int32_t j) const { return model_.Phi(r + 1, j + 1); }
  long double Gamma(int32_t r) const { return model_.Gamma[r + 1]; }
  long double C(int32_t r) const { return model_.C[r + 1]; }
  long double D() const { return model_.D; }
  double DAsDouble() const { return static_cast<double>(model_.D); }
  const TExtendedCoefficients& ForStep() const { return *this; }

 private:
  const TSampledModel& model_;
};

// An extended value as the exact sum of two doubles.
struct TSplitValue {
  double High = 0;
  double Low = 0;

  long double Get() const { return static_cast<long double>(High) + Low; }
  // False when the value has no exact split (out of double range, or NaN).
  bool Set(long double value) {
    High = static_cast<double>(value);
    Low = static_cast<double>(value - High);
    const long double back = Get();
    return back == value && std::signbit(back) == std::signbit(value);
  }
};

// The coefficients of a model of order Order as split values. The state of a
// small model fills the x87 registers, so the grid loop loads its coefficients
// anew in every step, and two double loads cost far less than one 80-bit load.
template <int32_t Order>
class TSplitCoefficients {
 public:
  // False when some coefficient has no exact split.
  bool Assign(const TSampledModel& model) {
    bool exact = d_.Set(model.D);
    for (int32_t r = 0; r < Order; ++r) {
      exact = gamma_[r].Set(model.Gamma[r + 1]) && exact;
      exact = c_[r].Set(model.C[r + 1]) && exact;
      for (int32_t j = 0; j < Order; ++j) exact = phi_[r][j].Set(model.Phi(r + 1, j + 1)) && exact;
    }
    return exact;
  }
  // Hides from the compiler that the coefficients stay the same from step to
  // step; else it hoists their sums out of the loop and keeps them on the
  // stack as 80-bit values again.
  const TSplitCoefficients& ForStep() const {
    const TSplitCoefficients* self = this;
    asm volatile("" : "+r"(self));
    return *self;
  }
  long double Phi(int32_t r, int32_t j) const { return phi_[r][j].Get(); }
  long double Gamma(int32_t r) const { return gamma_[r].Get(); }
  long double C(int32_t r) const { return c_[r].Get(); }
  long double D() const { return d_.Get(); }
  // D where it is +0: a double the compiler loads instead of keeping a zero.
  double DAsDouble() const { return d_.High; }

 private:
  TSplitValue phi_[Order][Order];
  TSplitValue gamma_[Order];
  TSplitValue c_[Order];
  TSplitValue d_;
};

// Outputs below a tenth of the overflow limit pass a test on their
// single-precision value: rounding cannot carry them across the limit.
constexpr float kSafeOutput = 1e14f;

// Where a grid loop stopped: the step it did not store (n when it ran through),
// and whether its last state was finite.
struct TGridEnd {
  int32_t Step;
  bool FiniteState;
};

void Shrink(TSingleList& list, int32_t count) {
  while (list.Count() > count) list.DeleteAndFree(list.Count() - 1);
}

// The output C x + D of the grid loop; FirstTerm leaves out the +0 terms.
template <bool FromZero, bool FirstTerm, typename Coefficients, typename State>
long double Output(const Coefficients& model, int32_t order, const State& x) {
  long double y = FromZero ? 0 + model.C(0) * x[0] : model.C(0) * x[0];
  // D = +0 turns -0 into +0, as would the +0 terms before it.
  if (FirstTerm) return y + model.DAsDouble();
#pragma GCC unroll 8
  for (int32_t r = 1; r < order; ++r) y += model.C(r) * x[r];
  return y + model.D();
}

// The grid loop of SimulateModel for models of order Order (0: any order);
// it appends the outputs after the first.
// It does the arithmetic of StepModel under the unit step in the same order,
// on a state in local variables, which a fixed small order keeps in registers;
// multiplying by u = 1 is exact and left out. The delay ring holds the outputs
// rounded to single precision already, as the list would store them.
// Without FromZero the sums start at their first term instead of at 0: 0 + p
// is p except for p = -0, and a sum that began with -0 differs from one that
// began with 0 only if it ends in -0, which needs its last term, Gamma(r) or
// D, to be -0 (a sum of two doubles is -0 only when both are). So the start
// at 0 is left out unless one of those is -0.
// FirstTerm forms the output of C(0) x(0) alone, for models whose other C and
// D are +0 (see RunModel).
template <int32_t Order, bool FromZero, bool FirstTerm, typename Coefficients>
TGridEnd RunGrid(const Coefficients& coefficients, int32_t order, int32_t n, int32_t delay,
                 TSingleList& output) {
  if (Order) order = Order;
  std::array<long double, Order ? Order : kMaxOrder> x{};
  std::array<long double, Order ? Order : kMaxOrder> next;
  TDelayRing<float> buffer;
  // The outputs go into room taken in chunks; what a stop leaves unused is
  // given back.
  constexpr int32_t kChunk = 4096;
  float* out = nullptr;
  int32_t room = 0;
  for (int32_t i = 1; i <= n - 1; ++i) {
    const Coefficients& model = coefficients.ForStep();
#pragma GCC unroll 8
    for (int32_t r = 0; r < order; ++r) {
      long double sum = FromZero ? 0 : model.Phi(r, 0) * x[0];
#pragma GCC unroll 8
      for (int32_t j = FromZero ? 0 : 1; j < order; ++j) sum += model.Phi(r, j) * x[j];
      next[r] = sum;
    }
#pragma GCC unroll 8
    for (int32_t r = 0; r < order; ++r) x[r] = next[r] + model.Gamma(r);
    const auto value = static_cast<float>(Output<FromZero, FirstTerm>(model, order, x));
    // Both signs: an unstable model must not drive an infinity into the lists.
    // The output is formed anew for the exact test, as its copy would not
    // leave room for the state in the registers.
    if (!(std::fabs(value) < kSafeOutput) &&
        !(std::fabs(Output<FromZero, FirstTerm>(coefficients.ForStep(), order, x)) <=
          kOverflowLimit)) {
      Shrink(output, output.Count() - room);
      return {i, false};
    }
    if (room == 0) {
      room = std::min(kChunk, n - i);
      out = output.Extend(room);
    }
    *out++ = PushDelayed(buffer, delay, value);
    --room;
  }
  bool finite = true;
#pragma GCC unroll 8
  for (int32_t r = 0; r < order; ++r) finite = finite && std::isfinite(x[r]);
  return {n, finite};
}

// Whether some last term of the grid loop's sums is -0 (see RunGrid).
bool HasNegativeZeroTerm(const TSampledModel& model) {
  const auto negativeZero = [](long double v) { return v == 0 && std::signbit(v); };
  bool found = negativeZero(model.D);
  for (int32_t r = 1; r <= model.Order; ++r) found = found || negativeZero(model.Gamma[r]);
  return found;
}

// Whether the output is C(0) x(0) plus terms that are all +0 times a state.
bool HasFirstTermOutput(const TSampledModel& model) {
  const auto positiveZero = [](long double v) { return v == 0 && !std::signbit(v); };
  bool zero = positiveZero(model.D);
  for (int32_t r = 2; r <= model.Order; ++r) zero = zero && positiveZero(model.C[r]);
  return zero;
}

// t(k) = k T, rounded to extended precision and then to single precision.
void FillExactTimes(float* times, int32_t first, int32_t last, long double step) {
  // A floating counter spares the integer conversion through memory.
  long double index = first;
  for (int32_t k = first; k <= last; ++k, index += 1) times[k - first] = index * step;
}

// The times t(1) ... t(count) of FillExactTimes, by way of doubles. With the
// step made 2^-49 smaller and larger, the products with k stay below and above
// k T by more than 2^-50 k T after three roundings of 2^-53 (the step, the
// margin, the product), and so enclose the extended k T. Rounding is monotonic:
// where both round to the same single, so does the extended k T. Blocks where
// they differ are done again exactly, as are steps outside the range where
// the doubles and singles stay normal.
void FillTimes(float* times, int32_t count, long double step) {
  if (!(step >= 0x1p-100L && step <= 0x1p100L)) {
    FillExactTimes(times, 1, count, step);
    return;
  }
  const double below = static_cast<double>(step) * (1 - 0x1p-49);
  const double above = static_cast<double>(step) * (1 + 0x1p-49);
  constexpr int32_t kBlock = 256;
  for (int32_t first = 1; first <= count; first += kBlock) {
    const int32_t last = std::min(count, first + kBlock - 1);
    int32_t differ = 0;
    for (int32_t k = first; k <= last; ++k) {
      const auto low = static_cast<float>(k * below);
      differ |= low != static_cast<float>(k * above);
      times[k - 1] = low;
    }
    if (differ) FillExactTimes(times + first - 1, first, last, step);
  }
}

template <int32_t Order, typename Coefficients>
TSimulResult RunModel(const Coefficients& coefficients, const TSampledModel& model, int32_t n,
                      long double step, int32_t delay, TSingleList& time, TSingleList& output,
                      bool& overflow) {
  const bool fromZero = HasNegativeZeroTerm(model);
  TGridEnd end{};
  bool done = false;
  // With all states finite, the +0 terms leave a sum that is not zero as it
  // is, and the closing + D turns a zero into +0. A state that is not finite
  // makes the full output NaN; the first term misses that, but one step on
  // every state is NaN or infinite, and so is the first term. So the short
  // loop stops at most one step late, and only when it stops early or ends on
  // a state that is not finite; then the full loop runs instead.
  if (!fromZero && HasFirstTermOutput(model)) {
    end = RunGrid<Order, false, true>(coefficients, model.Order, n, delay, output);
    done = end.Step == n && end.FiniteState;
    if (!done) Shrink(output, 1);
  }
  if (!done) {
    end = fromZero ? RunGrid<Order, true, false>(coefficients, model.Order, n, delay, output)
                   : RunGrid<Order, false, false>(coefficients, model.Order, n, delay, output);
  }
  FillTimes(time.Extend(end.Step - 1), end.Step - 1, step);
  overflow = end.Step < n;
  return overflow ? TSimulResult::kOverflow : TSimulResult::kCompleted;
}

template <int32_t Order>
TSimulResult RunSmallModel(const TSampledModel& model, int32_t n, long double step, int32_t delay,
                           TSingleList& time, TSingleList& output, bool& overflow) {
  TSplitCoefficients<Order> split;
  if (split.Assign(model))
    return RunModel<Order>(split, model, n, step, delay, time, output, overflow);
  return RunModel<Order>(TExtendedCoefficients(model), model, n, step, delay, time, output,
                         overflow);
}

}  // namespace

void BuildStateSpace(int32_t n, int32_t m, const TVector& den, const TVector& num, TMatrix& a,
                     TVector& b, TVector& c, long double& d) {
  const long double lead = den[n];
  TVector an;
  TVector bn;
  for (int32_t k = 0; k <= m; ++k) bn[k] = num[k] / lead;
  for (int32_t k = 0; k <= n; ++k) an[k] = den[k] / lead;
  for (int32_t i = 1; i <= n; ++i) {
    for (int32_t j = 1; j <= n; ++j) a(i, j) = (i < n && j == i + 1) ? 1 : 0;
  }
  for (int32_t j = 1; j <= n; ++j) a(n, j) = -an[j - 1];
  for (int32_t j = 1; j <= n; ++j) b[j] = j < n ? 0 : 1;
  for (int32_t j = 1; j <= n; ++j) c[j] = j <= m + 1 ? bn[j - 1] : 0;
  if (m == n) {
    for (int32_t j = 1; j <= n; ++j) c[j] = c[j] - bn[n] * an[j - 1];
  }
  d = m == n ? bn[n] : 0;
}

void CalcTransitionMatrices(TMatrix& a, int32_t n, long double step, long double tolerance,
                            int32_t termBound, TMatrix& phi, TMatrix& psi) {
  TVector scale;
  BalanceMatrix(a, n, scale);
  long double s = step * MatNorm1(a, n, n);
  long double subStep = step;
  int32_t doublings = 0;
  // An infinite norm cannot be halved below 1; its series turns into NaN instead.
  while (s >= 1 && std::isfinite(s)) {
    s = s / 2;
    subStep = subStep / 2;
    ++doublings;
  }
  SumSeries(a, n, subStep, s, tolerance, termBound, psi);
  for (int32_t i = 0; i < doublings; ++i) DoubleStep(a, n, psi);
  TMatrix aPsi;
  int32_t rows;
  int32_t cols;
  MatMul(a, psi, n, n, n, aPsi, rows, cols);
  MatAdd(ScaledIdentity(n, 1), aPsi, n, n, phi, rows, cols);
  UnbalanceMatrix(a, n, scale);
  UnbalanceMatrix(phi, n, scale);
  UnbalanceMatrix(psi, n, scale);
}

void DiscretizeModel(TMatrix& a, const TVector& b, int32_t n, long double step,
                     long double tolerance, int32_t termBound, TMatrix& phi, TVector& gamma) {
  TMatrix psi;
  CalcTransitionMatrices(a, n, step, tolerance, termBound, phi, psi);
  MatVecMul(psi, b, n, gamma);
}

long double StepModel(const TMatrix& phi, const TVector& gamma, const TVector& c, long double d,
                      int32_t n, long double u, TVector& x) {
  MatVecMul(phi, x, n, x);
  TVector input = gamma;
  VecScale(input, n, u);
  VecAdd(x, input, n, x);
  return VecDot(c, x, n) + u * d;
}

int32_t DelaySteps(long double step, long double deadTime) {
  if (deadTime < step) return 0;
  const long double steps = RoundHalfEven(deadTime / step);
  if (!(steps < kMaxDelaySteps)) return kMaxDelaySteps;
  return steps > 1 ? static_cast<int32_t>(steps) : 1;
}

long double DelayOutput(long double step, long double deadTime, long double y,
                        TDelayBuffer& buffer) {
  return PushDelayed(buffer, DelaySteps(step, deadTime), y);
}

void ShowDeadTimeRefusal() {
  ShowStringMessage(kDeadTimeText, kDeadTimeCaption, kMbIconStop);
}

TSimulResult SimulateModel(const TTransferModel& model, int32_t n, TSingleList& time,
                           long double duration, TSingleList& output, bool& overflow) {
  const long double step = duration / (n - 1);
  if (!IsSimulable(model, n, step)) return TSimulResult::kInvalidModel;
  if (model.DeadTime > kMaxDelaySteps * step) return TSimulResult::kDeadTimeRefused;
  TSampledModel sampled;
  sampled.Order = model.DenDegree;
  TMatrix a;
  TVector b;
  BuildStateSpace(sampled.Order, model.NumDegree, model.Den, model.Num, a, b, sampled.C, sampled.D);
  DiscretizeModel(a, b, sampled.Order, step, kTolerance, kTermBound, sampled.Phi, sampled.Gamma);

  time.Clear();
  output.Clear();
  time.Reserve(n);
  output.Reserve(n);
  time.Add(0);
  output.Add(model.DeadTime == 0 ? sampled.D : 0);
  const int32_t delay = DelaySteps(step, model.DeadTime);
  switch (sampled.Order) {
    case 1:
      return RunSmallModel<1>(sampled, n, step, delay, time, output, overflow);
    case 2:
      return RunSmallModel<2>(sampled, n, step, delay, time, output, overflow);
    case 3:
      return RunSmallModel<3>(sampled, n, step, delay, time, output, overflow);
    case 4:
      return RunSmallModel<4>(sampled, n, step, delay, time, output, overflow);
    case 5:
      return RunSmallModel<5>(sampled, n, step, delay, time, output, overflow);
    case 6:
      return RunSmallModel<6>(sampled, n, step, delay, time, output, overflow);
    case 7:
      return RunSmallModel<7>(sampled, n, step, delay, time, output, overflow);
    case 8:
      return RunSmallModel<8>(sampled, n, step, delay, time, output, overflow);
    default:
      return RunModel<0>(TExtendedCoefficients(sampled), sampled, n, step, delay, time, output,
                         overflow);
  }
}

}  // namespace orb
