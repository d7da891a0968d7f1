// The model structures of the identification methods, each with a continuous
// dead time, as the refinement needs them: the closed-form unit-step response
// (times the gain), its derivatives with respect to every parameter, and the
// rational transfer function.
//
// Every response is 0 up to the dead time. For t > Tt it is smooth in all
// parameters, and the formulas stay exact when two lags coincide, so a
// least-squares solver may move freely across T1 = T2.
#pragma once

#include <vector>

#include "identification/VelmoraModelStructure.h"
#include "simulation/VelmoraTransfer.h"

namespace velmora {

// The response at time t; with grad, also dy/dParams[i] for every parameter
// (0 up to the dead time, where the derivative with respect to Tt is taken
// from the left). Parameters outside their bounds (a lag of 0, say) may give
// a value that is not a number.
double StepResponse(const TStepModel& model, double t, double* grad = nullptr);

// The plant per unit of input from a model of the response to a step of
// stepHeight: the gain (always the first parameter) divided by it. A step
// height of 0 or one that is not finite leaves the model as it is.
TStepModel PerUnitInput(TStepModel model, double stepHeight);

// Time constants summed with their multiplicity (2 D / w0 for P-T2S): with the
// dead time, the mean delay of the response (for I-T1, where its asymptote
// meets zero).
double LagSum(const TStepModel& model);

// The model as num(s) / den(s) e^(-Tt s).
TPlantTransfer ToRational(const TStepModel& model);

}  // namespace velmora
