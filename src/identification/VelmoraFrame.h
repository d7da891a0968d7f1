// What the eight identification commands share: the result codes and their
// messages, the common preconditions, the model curve on the normalised time
// grid and the two fit measures.
#pragma once

#include <string>

#include "identification/VelmoraModelCurve.h"
#include "state/VelmoraState.h"

namespace velmora {

enum : int {
  kResultOk = 0,
  kResultTooFewValues = -1,
  kResultNegativeGain = -2,
  kResultUnsuitableType = -3,
};

// The text of a numerical failure (code -4 of the methods that have one).
inline constexpr const char* kNumericalFailureText =
    "Parameter konnten nicht ermittelt werden: Numerischer Fehler.";

// The texts of the method-specific codes -4 and -5 (empty where a method has none).
struct TMethodTexts {
  const char* Code4 = "";
  const char* Code5 = "";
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

// Shows the message for a nonzero result code; returns true if there was one.
bool ReportResult(int code, const TMethodTexts& texts = {});

// The checks every parameter routine but Strejc's makes first: the plant type
// (typeSuitable), at least 10 normalised samples, a last output sample not
// below 0. Returns the first code that applies, or 0.
int CheckCommonPreconditions(const TBlockState& state, bool typeSuitable);

// The final value of every model: value of InEdit times value of KSEdit.
long double PlantGain(TBlockState& state);

// Empties the model lists and fills them with the normalised time grid and the
// model's response at each time. A response that is not finite anywhere leaves
// both lists empty, tells the user and returns false.
bool BuildModelCurve(TBlockState& state, const TClosedModel& model);

// Sum of squared errors and mean absolute error of the model curve against the
// normalised output, summed in extended precision over the common samples.
long double CalcFQS(const TBlockState& state);
long double CalcMeanError(const TBlockState& state);

// Writes FQS and mean error into a method's fit fields and repaints the three
// normalised views.
void FinishModelCommand(TBlockState& state, orb::TRealEdit& fqsEdit, orb::TRealEdit& meanErrorEdit);

}  // namespace velmora
