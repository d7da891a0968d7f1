#include "refine/RefineFit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include <Eigen/Dense>
#include <unsupported/Eigen/LevenbergMarquardt>

#include "components/OrbFixedMath.h"
#include "refine/RefineSampled.h"
#include "refine/RefineUncertainty.h"

namespace velmora {

namespace {

using Eigen::MatrixXd;
using Eigen::VectorXd;

// The recorded input as the sampled model reads it, on the sampling step h.
struct TSampledInput {
  std::vector<double> U;
  double H = 0;
};

struct TSamples {
  std::vector<double> T;
  std::vector<double> Y;
  std::vector<size_t> Index;  // of each sample in the recording
};

// The samples the solver sees: all of them, or every k-th of a long recording.
TSamples FitSamples(std::span<const float> time, std::span<const float> output, int32_t cap) {
  const size_t n = time.size();
  const size_t stride = cap > 0 ? std::max<size_t>(1, (n + cap - 1) / cap) : 1;
  TSamples s;
  for (size_t i = 0; i < n; i += stride) {
    s.T.push_back(time[i]);
    s.Y.push_back(output[i]);
    s.Index.push_back(i);
  }
  return s;
}

// Parameter p from the solver's variable u, and dp/du.
double FromFree(TParamRole role, double u, double& slope) {
  switch (role) {
    case TParamRole::kTimeConstant:
    case TParamRole::kFrequency: {
      const double p = orb::fixed::Exp(u);
      slope = p;
      return p;
    }
    case TParamRole::kDamping: {
      // Held off the ends, where the logistic rounds to exactly 0 or 1.
      const double p = 1 / (1 + orb::fixed::Exp(-std::clamp(u, -30.0, 30.0)));
      slope = p * (1 - p);
      return p;
    }
    case TParamRole::kGain:
    case TParamRole::kDeadTime:
      break;
  }
  slope = 1;
  return u;
}

double ToFree(TParamRole role, double p) {
  switch (role) {
    case TParamRole::kTimeConstant:
    case TParamRole::kFrequency:
      return orb::fixed::Log(p);
    case TParamRole::kDamping:
      return orb::fixed::Log(p / (1 - p));
    case TParamRole::kGain:
    case TParamRole::kDeadTime:
      break;
  }
  return p;
}

// The model's output at the fit samples and its derivatives with respect to
// every parameter: the closed-form step response, or the response to the
// recorded input.
class TResponse {
 public:
  TResponse(const TSamples& samples, const TSampledInput* input)
      : samples_(samples), input_(input) {}

  size_t Count() const { return samples_.T.size(); }
  const std::vector<double>& Measured() const { return samples_.Y; }

  // jac: one row per sample, one column per parameter of the structure.
  void Evaluate(const TStepModel& model, VectorXd& y, MatrixXd* jac) const {
    y.resize(static_cast<Eigen::Index>(Count()));
    if (jac) jac->resize(y.size(), model.ParamCount());
    if (input_) return EvaluateSampled(model, y, jac);
    double grad[kMaxModelParams];
    for (size_t i = 0; i < Count(); ++i) {
      y[i] = StepResponse(model, samples_.T[i], jac ? grad : nullptr);
      if (jac)
        for (int32_t k = 0; k < model.ParamCount(); ++k) (*jac)(i, k) = grad[k];
    }
  }

 private:
  void EvaluateSampled(const TStepModel& model, VectorXd& y, MatrixXd* jac) const {
    MatrixXd full;
    const std::vector<double> all =
        SampledResponse(model, input_->U, input_->H, jac ? &full : nullptr);
    for (size_t i = 0; i < Count(); ++i) {
      y[i] = all[samples_.Index[i]];
      if (jac) jac->row(i) = full.row(samples_.Index[i]);
    }
  }

  const TSamples& samples_;
  const TSampledInput* input_;
};

// Residuals model - output over the fit samples, in the free parameters of
// `base` (all but those marked fixed).
class TFitProblem : public Eigen::DenseFunctor<double> {
 public:
  TFitProblem(const TStepModel& base, std::vector<int32_t> free, const TResponse& response)
      : DenseFunctor(static_cast<int>(free.size()), static_cast<int>(response.Count())),
        base_(base),
        free_(std::move(free)),
        response_(response),
        info_(StructureInfo(base.Kind)) {}

  VectorXd Free(const TStepModel& model) const {
    VectorXd u(free_.size());
    for (size_t k = 0; k < free_.size(); ++k)
      u[k] = ToFree(info_.Roles[free_[k]], model.Params[free_[k]]);
    return u;
  }

  TStepModel Model(const VectorXd& u, double* slopes = nullptr) const {
    TStepModel model = base_;
    double slope = 1;
    for (size_t k = 0; k < free_.size(); ++k) {
      model.Params[free_[k]] = FromFree(info_.Roles[free_[k]], u[k], slope);
      if (slopes) slopes[k] = slope;
    }
    return model;
  }

  int operator()(const VectorXd& u, VectorXd& f) const {
    response_.Evaluate(Model(u), f, nullptr);
    for (size_t i = 0; i < response_.Count(); ++i) f[i] -= response_.Measured()[i];
    return f.allFinite() ? 0 : -1;
  }

  int df(const VectorXd& u, MatrixXd& jac) const {
    double slopes[kMaxModelParams];
    const TStepModel model = Model(u, slopes);
    VectorXd y;
    MatrixXd grad;
    response_.Evaluate(model, y, &grad);
    for (size_t i = 0; i < response_.Count(); ++i)
      for (size_t k = 0; k < free_.size(); ++k) jac(i, k) = grad(i, free_[k]) * slopes[k];
    return jac.allFinite() ? 0 : -1;
  }

 private:
  TStepModel base_;
  std::vector<int32_t> free_;
  const TResponse& response_;
  const TStructureInfo& info_;
};

bool Converged(Eigen::LevenbergMarquardtSpace::Status status) {
  using namespace Eigen::LevenbergMarquardtSpace;
  switch (status) {
    case RelativeReductionTooSmall:
    case RelativeErrorTooSmall:
    case RelativeErrorAndReductionTooSmall:
    case CosinusTooSmall:
    case FtolTooSmall:  // the tolerances are below what the arithmetic resolves
    case XtolTooSmall:
    case GtolTooSmall:
      return true;
    default:
      return false;
  }
}

// One solver run from `model` over its parameters except `fixed`; false when
// it does not converge.
bool Solve(TStepModel& model, int32_t fixed, const TResponse& samples,
           const TRefineOptions& options, int32_t& iterations) {
  std::vector<int32_t> free;
  for (int32_t i = 0; i < model.ParamCount(); ++i)
    if (i != fixed) free.push_back(i);
  TFitProblem problem(model, free, samples);
  Eigen::LevenbergMarquardt<TFitProblem> lm(problem);
  lm.setMaxfev(options.MaxEvaluations);
  lm.setFtol(1e-12);
  lm.setXtol(1e-12);
  VectorXd u = problem.Free(model);
  // Eigen's minimize() as its steps, counted here.
  auto status = lm.minimizeInit(u);
  while (status != Eigen::LevenbergMarquardtSpace::ImproperInputParameters) {
    status = lm.minimizeOneStep(u);
    ++iterations;
    if (status != Eigen::LevenbergMarquardtSpace::Running) break;
  }
  if (!Converged(status) || !u.allFinite()) return false;
  model = problem.Model(u);
  return true;
}

// Sets the gain that fits the samples best for the model's shape; returns the
// remaining sum of squares (infinite for a shape that is 0 throughout).
double SolveGain(TStepModel& model, const TResponse& samples) {
  model.Params[0] = 1;
  VectorXd shape;
  samples.Evaluate(model, shape, nullptr);
  const std::vector<double>& y = samples.Measured();
  double yh = 0, hh = 0, yy = 0;
  for (size_t i = 0; i < samples.Count(); ++i) {
    const double h = shape[i];
    yh += y[i] * h;
    hh += h * h;
    yy += y[i] * y[i];
  }
  if (!(hh > 0) || !std::isfinite(hh)) return std::numeric_limits<double>::infinity();
  model.Params[0] = yh / hh;
  return yy - yh * yh / hh;
}

// Samples enough to rank the starts of the solver.
constexpr int32_t kStartSamples = 500;

// The seed with its dead time moved to a share of its mean delay, the lags
// rescaled to keep that delay.
TStepModel MoveDeadTime(TStepModel m, double share, double window) {
  const double lags = LagSum(m);
  const double delay = m.DeadTime() + lags;
  const double deadTime = std::min(share * delay, window);
  const double scale = (delay - deadTime) / lags;
  const TStructureInfo& info = StructureInfo(m.Kind);
  for (int32_t i = 0; i < info.ParamCount; ++i) {
    if (info.Roles[i] == TParamRole::kTimeConstant) m.Params[i] *= scale;
    if (info.Roles[i] == TParamRole::kFrequency) m.Params[i] /= scale;
  }
  m.DeadTime() = deadTime;
  return m;
}

// The best start among the seed, the seed with its dead time moved (see
// MoveDeadTime) and, for P-T2S, the seed with other dampings at its w0, so an
// oscillation seeded as nearly aperiodic is found. Each with its best gain.
TStepModel BestStart(const TStepModel& seed, const TResponse& samples, double window) {
  std::vector<TStepModel> candidates{seed};
  for (double share : {0.0, 0.15, 0.3, 0.45, 0.6, 0.75})
    candidates.push_back(MoveDeadTime(seed, share, window));
  if (seed.Kind == TStructureKind::kPT2STt) {
    for (double damping : {0.1, 0.2, 0.35, 0.5, 0.7, 0.9}) {
      candidates.push_back(seed);
      candidates.back().Params[1] = damping;
    }
  }
  TStepModel best = seed;
  double bestSse = std::numeric_limits<double>::infinity();
  for (TStepModel& candidate : candidates) {
    const double sse = SolveGain(candidate, samples);
    if (sse < bestSse) {
      bestSse = sse;
      best = candidate;
    }
  }
  return best;
}

// The seed inside the bounds: lags that are not positive become a small part
// of the window, D is kept off 0 and 1, the dead time inside the window.
// False for a seed that cannot be repaired.
bool SanitiseSeed(TStepModel& model, double window) {
  if (model.Kind == TStructureKind::kPTnTt && (model.Order < 1 || model.Order > kMaxLagOrder))
    return false;
  const TStructureInfo& info = StructureInfo(model.Kind);
  for (int32_t i = 0; i < info.ParamCount; ++i) {
    double& p = model.Params[i];
    if (!std::isfinite(p)) return false;
    switch (info.Roles[i]) {
      case TParamRole::kTimeConstant:
        p = std::max(p, 1e-3 * window);
        break;
      case TParamRole::kDamping:
        p = std::clamp(p, 0.01, 0.99);
        break;
      case TParamRole::kFrequency:
        if (!(p > 0)) return false;
        break;
      case TParamRole::kDeadTime:
        p = std::clamp(p, 0.0, window);
        break;
      case TParamRole::kGain:
        break;
    }
  }
  return true;
}

const char* CheckSamples(std::span<const float> time, std::span<const float> output,
                         int32_t paramCount, std::span<const float> input) {
  if (time.size() != output.size() || time.size() <= static_cast<size_t>(paramCount) ||
      (!input.empty() && input.size() != time.size()))
    return kRefineTooFewText;
  const auto finite = [](float v) { return std::isfinite(v); };
  if (!std::all_of(time.begin(), time.end(), finite) ||
      !std::all_of(output.begin(), output.end(), finite) ||
      !std::all_of(input.begin(), input.end(), finite))
    return kRefineInvalidDataText;
  const auto [lo, hi] = std::minmax_element(output.begin(), output.end());
  if (*lo == *hi) return kRefineFlatText;
  return nullptr;
}

TSampledInput SampledInput(std::span<const float> time, std::span<const float> input) {
  TSampledInput u;
  u.U.assign(input.begin(), input.end());
  u.H = time.size() > 1 ? (static_cast<double>(time.back()) - time.front()) /
                              static_cast<double>(time.size() - 1)
                        : 1;
  return u;
}

// The intervals and the residuals' whiteness over every sample, a dead time
// held at its bound counted as known.
void AddUncertainty(TRefineResult& result, const TResponse& all, bool deadTimeHeld) {
  VectorXd y;
  MatrixXd jac;
  all.Evaluate(result.Model, y, &jac);
  for (size_t i = 0; i < all.Count(); ++i) y[i] = all.Measured()[i] - y[i];
  std::vector<bool> fitted(result.Model.ParamCount(), true);
  if (deadTimeHeld) fitted.back() = false;
  result.Ci95 = Interval95(jac, y, fitted);
  result.Whiteness = ResidualWhiteness({y.data(), static_cast<size_t>(y.size())});
}

// A lag below a tenth of the sampling step is one the samples cannot resolve.
void MarkBounds(TRefineResult& result, double window, size_t samples) {
  const double step = window / static_cast<double>(samples - 1);
  const TStructureInfo& info = StructureInfo(result.Model.Kind);
  for (int32_t i = 0; i < info.ParamCount; ++i) {
    const double p = result.Model.Params[i];
    if (info.Roles[i] == TParamRole::kTimeConstant && p < 0.1 * step) result.BoundHit = true;
    if (info.Roles[i] == TParamRole::kDamping && (p < 1e-6 || p > 1 - 1e-6)) result.BoundHit = true;
  }
  result.AtWindowEdge = result.Model.DeadTime() >= 0.99 * window;
}

}  // namespace

TFitMeasures MeasureFit(const TStepModel& model, std::span<const float> time,
                        std::span<const float> output) {
  const size_t n = std::min(time.size(), output.size());
  long double squares = 0, absolute = 0;
  for (size_t i = 0; i < n; ++i) {
    const float y = static_cast<float>(StepResponse(model, time[i]));
    const long double e = static_cast<long double>(output[i]) - y;
    squares += e * e;
    absolute += std::fabs(e);
  }
  return {squares, n > 0 ? absolute / n : 0};
}

std::vector<double> ModelOutput(const TStepModel& model, std::span<const float> time,
                                std::span<const float> input) {
  if (input.empty()) {
    std::vector<double> y;
    for (const float t : time) y.push_back(StepResponse(model, t));
    return y;
  }
  const TSampledInput u = SampledInput(time, input);
  return SampledResponse(model, u.U, u.H);
}

TFitMeasures MeasureFit(const TStepModel& model, std::span<const float> time,
                        std::span<const float> input, std::span<const float> output) {
  if (input.empty()) return MeasureFit(model, time, output);
  const std::vector<double> y = ModelOutput(model, time, input);
  const size_t n = std::min(y.size(), output.size());
  long double squares = 0, absolute = 0;
  for (size_t i = 0; i < n; ++i) {
    const long double e = static_cast<long double>(output[i]) - static_cast<float>(y[i]);
    squares += e * e;
    absolute += std::fabs(e);
  }
  return {squares, n > 0 ? absolute / n : 0};
}

TRefineResult RefineModel(const TStepModel& seed, std::span<const float> time,
                          std::span<const float> output, const TRefineOptions& options) {
  TRefineResult result;
  result.Model = seed;
  if (const char* reason = CheckSamples(time, output, seed.ParamCount(), options.Input)) {
    result.Reason = reason;
    return result;
  }
  const double window = options.WindowLength >= 0 ? options.WindowLength : time.back();
  TStepModel model = seed;
  if (!(window > 0) || !SanitiseSeed(model, window)) {
    result.Reason = kRefineInvalidSeedText;
    return result;
  }

  const std::optional<TSampledInput> input =
      options.Input.empty() ? std::nullopt : std::optional(SampledInput(time, options.Input));
  const TSampledInput* driven = input ? &*input : nullptr;
  // The sampled model runs over every sample anyway, and the intervals assume
  // the fit of all of them; the step response is fitted on a subset.
  const TSamples samples = FitSamples(time, output, driven ? 0 : options.MaxFitSamples);
  const TSamples startSamples = FitSamples(time, output, kStartSamples);
  const int32_t deadTime = model.ParamCount() - 1;
  if (!options.HoldDeadTime) model = BestStart(model, TResponse(startSamples, driven), window);
  bool ok = Solve(model, options.HoldDeadTime ? deadTime : -1, TResponse(samples, driven), options,
                  result.Iterations);
  bool deadTimeHeld = options.HoldDeadTime;
  if (ok && (model.DeadTime() < 0 || model.DeadTime() > window)) {
    model.DeadTime() = std::clamp(model.DeadTime(), 0.0, window);
    ok = Solve(model, deadTime, TResponse(samples, driven), options, result.Iterations);
    deadTimeHeld = true;
  }
  if (!ok) {
    result.Reason = kRefineNoConvergenceText;
    return result;
  }
  result.Ok = true;
  if (driven && model.Kind == TStructureKind::kPT2Tt && model.Params[1] < model.Params[2])
    std::swap(model.Params[1], model.Params[2]);  // the same model, the larger lag first
  result.Model = model;
  result.Fit = MeasureFit(model, time, options.Input, output);
  MarkBounds(result, window, time.size());
  AddUncertainty(result, TResponse(FitSamples(time, output, 0), driven), deadTimeHeld);
  return result;
}

}  // namespace velmora
