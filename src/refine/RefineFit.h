// Least-squares refinement of a model structure to a normalised step
// response, seeded by the parameters of an identification method.
//
// The solver is Eigen's Levenberg-Marquardt with analytic derivatives. Bounds
// are kept by the parameterisation: time constants and w0 as e^u, D as
// 1 / (1 + e^-u), the gain as it is. The dead time is fitted as it is on the
// smooth continuation of the response below 0; if the solution leaves
// [0, window length], the dead time is fixed at the bound it crossed and the
// other parameters are fitted again.
//
// Because the response is not smooth in the dead time where it starts, and a
// method's dead time may be far off (several methods have none), the solver
// starts from the best of a short grid: the dead time moved to fractions of
// the seed's mean delay (dead time plus lag sum), the lags scaled so that the
// mean delay stays, and the gain solved linearly for each point.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "refine/RefineModels.h"
#include "refine/RefineUncertainty.h"

namespace velmora {

// FQS (sum of squared errors) and mean absolute error as the block computes
// them: the model rounded to single precision at every sample time, the sums
// over all samples in extended precision.
struct TFitMeasures {
  long double FQS = 0;
  long double MeanError = 0;
};
TFitMeasures MeasureFit(const TStepModel& model, std::span<const float> time,
                        std::span<const float> output);

// The reasons of a refusal.
inline constexpr const char* kRefineTooFewText =
    "Modell konnte nicht optimiert werden: Nicht genügend Werte.";
inline constexpr const char* kRefineInvalidDataText =
    "Modell konnte nicht optimiert werden: Die Messung enthält ungültige Werte.";
inline constexpr const char* kRefineFlatText =
    "Modell konnte nicht optimiert werden: Die Messung ist konstant.";
inline constexpr const char* kRefineInvalidSeedText =
    "Modell konnte nicht optimiert werden: Die Startwerte sind ungültig.";
inline constexpr const char* kRefineNoConvergenceText =
    "Modell konnte nicht optimiert werden: Das Verfahren konvergiert nicht.";

// The model's output at every sample: with an input (one value per sample),
// its response to that input held between samples, with the gain per unit of
// input; without, the closed-form step response, whose gain is that of the
// step. Input and output are deviations from the working point the
// normalisation removed, so the plant rests at 0 before the first sample: a
// log that starts at its step, or a PRBS whose first sample is already
// excited, is answered from rest.
std::vector<double> ModelOutput(const TStepModel& model, std::span<const float> time,
                                std::span<const float> input);
// FQS and mean error of ModelOutput, as MeasureFit above.
TFitMeasures MeasureFit(const TStepModel& model, std::span<const float> time,
                        std::span<const float> input, std::span<const float> output);

struct TRefineOptions {
  double WindowLength = -1;      // upper bound of the dead time; < 0: the last sample time
  int32_t MaxFitSamples = 2000;  // longer recordings are fitted on every k-th sample
  int32_t MaxEvaluations = 400;  // per solver run
  // The recorded input, one value per sample, that drives the model (see
  // ModelOutput); empty for a step at the first sample.
  std::span<const float> Input;
  // Keeps the seed's dead time and fits the other parameters only.
  bool HoldDeadTime = false;
};

struct TRefineResult {
  bool Ok = false;
  std::string Reason;         // why not, in German, when !Ok
  TStepModel Model;           // the refined model; the seed when !Ok
  int32_t Iterations = 0;     // solver iterations of all runs
  TFitMeasures Fit;           // of the refined model, over all samples
  bool BoundHit = false;      // a lag below a tenth of the sampling step, or D at 0 or 1
  bool AtWindowEdge = false;  // dead time within 1 % of the window length
  // Half-widths of the 95 % intervals of Model.Params from the Jacobian at the
  // optimum; 0 for a dead time held at its bound, not a number where the data
  // do not determine the parameters.
  std::array<double, kMaxModelParams> Ci95{};
  TWhiteness Whiteness;  // of the residuals over every sample
};

// Refines seed to the samples (time, output), time starting near 0. Refuses
// too few samples, a constant output, an unusable seed and a solver that does
// not converge; the caller then keeps the method's own result.
TRefineResult RefineModel(const TStepModel& seed, std::span<const float> time,
                          std::span<const float> output, const TRefineOptions& options = {});

}  // namespace velmora
