#include "refine/RefineFit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <Eigen/Dense>
#include <unsupported/Eigen/LevenbergMarquardt>

#include "components/OrbFixedMath.h"

namespace velmora {

namespace {

using Eigen::MatrixXd;
using Eigen::VectorXd;

struct TSamples {
  std::vector<double> T;
  std::vector<double> Y;
};

// The samples the solver sees: all of them, or every k-th of a long recording.
TSamples FitSamples(std::span<const float> time, std::span<const float> output, int32_t cap) {
  const size_t n = time.size();
  const size_t stride = cap > 0 ? std::max<size_t>(1, (n + cap - 1) / cap) : 1;
  TSamples s;
  for (size_t i = 0; i < n; i += stride) {
    s.T.push_back(time[i]);
    s.Y.push_back(output[i]);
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

// Residuals model - output over the fit samples, in the free parameters of
// `base` (all but those marked fixed).
class TFitProblem : public Eigen::DenseFunctor<double> {
 public:
  TFitProblem(const TStepModel& base, std::vector<int32_t> free, const TSamples& samples)
      : DenseFunctor(static_cast<int>(free.size()), static_cast<int>(samples.T.size())),
        base_(base),
        free_(std::move(free)),
        samples_(samples),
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
    const TStepModel model = Model(u);
    for (size_t i = 0; i < samples_.T.size(); ++i)
      f[i] = StepResponse(model, samples_.T[i]) - samples_.Y[i];
    return f.allFinite() ? 0 : -1;
  }

  int df(const VectorXd& u, MatrixXd& jac) const {
    double slopes[kMaxModelParams];
    const TStepModel model = Model(u, slopes);
    double grad[kMaxModelParams];
    for (size_t i = 0; i < samples_.T.size(); ++i) {
      StepResponse(model, samples_.T[i], grad);
      for (size_t k = 0; k < free_.size(); ++k) jac(i, k) = grad[free_[k]] * slopes[k];
    }
    return jac.allFinite() ? 0 : -1;
  }

 private:
  TStepModel base_;
  std::vector<int32_t> free_;
  const TSamples& samples_;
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
bool Solve(TStepModel& model, int32_t fixed, const TSamples& samples, const TRefineOptions& options,
           int32_t& iterations) {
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
double SolveGain(TStepModel& model, const TSamples& samples) {
  model.Params[0] = 1;
  double yh = 0, hh = 0, yy = 0;
  for (size_t i = 0; i < samples.T.size(); ++i) {
    const double h = StepResponse(model, samples.T[i]);
    yh += samples.Y[i] * h;
    hh += h * h;
    yy += samples.Y[i] * samples.Y[i];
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
TStepModel BestStart(const TStepModel& seed, const TSamples& samples, double window) {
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
                         int32_t paramCount) {
  if (time.size() != output.size() || time.size() <= static_cast<size_t>(paramCount))
    return kRefineTooFewText;
  const auto finite = [](float v) { return std::isfinite(v); };
  if (!std::all_of(time.begin(), time.end(), finite) ||
      !std::all_of(output.begin(), output.end(), finite))
    return kRefineInvalidDataText;
  const auto [lo, hi] = std::minmax_element(output.begin(), output.end());
  if (*lo == *hi) return kRefineFlatText;
  return nullptr;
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

TRefineResult RefineModel(const TStepModel& seed, std::span<const float> time,
                          std::span<const float> output, const TRefineOptions& options) {
  TRefineResult result;
  result.Model = seed;
  if (const char* reason = CheckSamples(time, output, seed.ParamCount())) {
    result.Reason = reason;
    return result;
  }
  const double window = options.WindowLength >= 0 ? options.WindowLength : time.back();
  TStepModel model = seed;
  if (!(window > 0) || !SanitiseSeed(model, window)) {
    result.Reason = kRefineInvalidSeedText;
    return result;
  }

  const TSamples samples = FitSamples(time, output, options.MaxFitSamples);
  model = BestStart(model, FitSamples(time, output, kStartSamples), window);
  const int32_t deadTime = model.ParamCount() - 1;
  bool ok = Solve(model, -1, samples, options, result.Iterations);
  if (ok && (model.DeadTime() < 0 || model.DeadTime() > window)) {
    model.DeadTime() = std::clamp(model.DeadTime(), 0.0, window);
    ok = Solve(model, deadTime, samples, options, result.Iterations);
  }
  if (!ok) {
    result.Reason = kRefineNoConvergenceText;
    return result;
  }
  result.Ok = true;
  result.Model = model;
  result.Fit = MeasureFit(model, time, output);
  MarkBounds(result, window, time.size());
  return result;
}

}  // namespace velmora
