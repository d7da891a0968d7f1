// What the eight identification commands share: the shared result codes, the
// common preconditions, the model curve on the normalised time grid and the
// two fit measures.
#pragma once

#include <string>

#include "identification/VelmoraModelCurve.h"
#include "state/VelmoraState.h"

namespace velmora {

// The result codes every parameter routine shares; each method names its own
// codes below these in VelmoraIdent.h, and the method table holds their texts.
enum : int {
  kResultOk = 0,
  kResultTooFewValues = -1,
  kResultNegativeGain = -2,
  kResultUnsuitableType = -3,
};

// Shows the hourglass for the lifetime of a scope, so every path of a
// parameter routine restores the default cursor.
class TBusyCursor {
 public:
  TBusyCursor();
  ~TBusyCursor();
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;
};

// An information box with an OK button, through the message sink.
void ShowInformation(const std::string& text);

// The checks every parameter routine but Strejc's makes first: the plant type
// (typeSuitable), at least 10 normalised samples, a last output sample not
// below 0. Returns the first code that applies, or 0.
int CheckCommonPreconditions(const TBlockState& state, bool typeSuitable);

// The final value of every model: value of InEdit times value of KSEdit.
long double PlantGain(TBlockState& state);

// Empties the model lists and fills them with the normalised time grid and the
// model's response at each time. A response that is not finite anywhere leaves
// both lists empty, tells the user (notFiniteText, when given, says why) and
// returns false.
bool BuildModelCurve(TBlockState& state, const TClosedModel& model,
                     const std::string& notFiniteText = {});

// Sum of squared errors (FQS) and mean absolute error of the model curve
// against the normalised output, each summed in extended precision in sample
// order over the common samples.
struct TFit {
  long double Fqs = 0;
  long double MeanError = 0;
};
TFit CalcFit(const TBlockState& state);

// Writes FQS and mean error into a method's fit fields and repaints the three
// normalised views.
void FinishModelCommand(TBlockState& state, orb::TRealEdit& fqsEdit, orb::TRealEdit& meanErrorEdit);

}  // namespace velmora
