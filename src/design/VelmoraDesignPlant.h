// An identified model as the controller design sees it: its full transfer
// function with the exact dead time, and the low-order descriptions that the
// tuning rules read.
#pragma once

#include <optional>
#include <string>

#include "control/VelmoraPlant.h"
#include "control/VelmoraRobustness.h"
#include "refine/RefineModels.h"

namespace velmora {

// Every structure the methods fit: P-T1-Tt, P-T2-Tt, P-Tn-Tt, P-T3-Tt with its
// double lag, P-T2S-Tt and I-T1-Tt. Nothing for a model no plant can be made of
// (a negative lag or dead time, a value that is not finite, n outside 1..20).
std::optional<TPlant> DesignPlant(const TStepModel& model);

// The tangent construction read directly, K = KS, T = Tg, L = Tu, instead of
// the half rule's description; the transfer function stays the model's.
void UseTangent(TPlant& plant, double Tu, double Tg);

// The model the controllers are designed for, with the texts that name it.
struct TDesignModel {
  TPlant Plant;
  std::string Source;     // which method gave it
  std::string Formula;    // the transfer function as tables show it
  std::string PlainLine;  // the same as one plain line, for the clipboard
  // How far off K, T and L may be, for the worst-case Ms: the refinement's
  // 95 % intervals where it has them, else the default box.
  TUncertainty Box;
};

std::optional<TDesignModel> DesignModel(const TStepModel& model, std::string source);

// With "I-Anteil herausziehen" the model describes the difference quotient of
// the output: the plant is that model times 1/s. The quotient of a sample and
// the one before stands half a sample step after the slope it measures, so
// that half step comes off the dead time. Models with real lags only.
std::optional<TDesignModel> IntegratedDesignModel(const TStepModel& differenced, double sampleStep,
                                                  std::string source);

// The first-order description the rules read: "K = 2, T = 3, L = 0.5", or
// "KI = 0.2, L = 1" without self-regulation.
std::string DescriptionText(const TFirstOrder& description);

}  // namespace velmora
