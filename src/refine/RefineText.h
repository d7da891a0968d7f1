// A model as text: the transfer function in the usual notation for tables and
// plots, and the notations engineers paste elsewhere.
#pragma once

#include <string>

#include "refine/RefineModels.h"

namespace velmora {

// "2·e^(−0.50 s) / (1 + 3.00 s)": the gain with up to four digits, times with
// two decimals (three significant digits below 0.1); no delay term for Tt = 0.
std::string ModelFormula(const TStepModel& model);

// One plain line: "G(s) = 2*exp(-0.5*s)/(1 + 3*s)".
std::string ModelPlainLine(const TStepModel& model);

// Octave/MATLAB: "G = tf([2], [3 1], 'InputDelay', 0.5);"
std::string ModelOctave(const TStepModel& model);

// Python: "G = scipy.signal.lti([2], [3, 1]); delay = 0.5" (lti has no delay).
std::string ModelScipy(const TStepModel& model);

}  // namespace velmora
