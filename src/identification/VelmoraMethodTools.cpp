#include "identification/VelmoraMethodTools.h"

#include <cmath>

#include "components/OrbUtils.h"

namespace velmora {

namespace {
constexpr const char* kModelNotSimulableText =
    "Das Modell lässt sich mit diesen Parametern nicht simulieren. Prüfen Sie die Parameter.";
constexpr const char* kSimulationStoppedFormat =
    "Die Simulation des Modells wurde nach %d von %d Werten abgebrochen, weil die Modellantwort "
    "über alle Grenzen wächst. FQS und mittlerer Fehler wurden nicht berechnet.";

// Drops denominator coefficients of 0 at the top; the numerator is a constant
// in every model simulated here, so its degree never exceeds the result.
void ReduceOrder(orb::TTransferModel& model) {
  while (model.DenDegree > 0 && model.Den[model.DenDegree] == 0) --model.DenDegree;
  if (model.NumDegree > model.DenDegree) model.NumDegree = model.DenDegree;
}

}  // namespace

// The steepest five-point slope magnitude and its centre index; among equal
// slopes the last centre wins. Returns false when the step width is 0.
bool SteepestSlope(const float* y, int32_t n, long double dt, long double& sMax, int32_t& cMax) {
  const long double denominator = 12 * dt;
  if (denominator == 0) return false;
  sMax = -1;
  cMax = 2;
  for (int32_t c = 2; c <= n - 3; ++c) {
    const long double s = std::fabs(static_cast<long double>(y[c - 2]) - 8.0L * y[c - 1] +
                                    8.0L * y[c + 1] - y[c + 2]) /
                          denominator;
    if (sMax <= s) {
      sMax = s;
      cMax = c;
    }
  }
  return true;
}

bool ReportMethodResult(int code, const TMethodTexts& texts) {
  if (code != kResultNumericalFault) return ReportResult(code, texts);
  ShowInformation(kNumericalFailureText);
  return true;
}

void PT1T2ModelCommand(TBlockState& state, orb::TRealEdit& t1Edit, orb::TRealEdit& t2Edit,
                       orb::TRealEdit& fqsEdit, orb::TRealEdit& meanErrorEdit) {
  const long double gain = PlantGain(state);
  const long double t1 = t1Edit.GetValue();
  const long double t2 = t2Edit.GetValue();
  if (BuildModelCurve(state, TPT1T2Model{gain, t1, t2}))
    FinishModelCommand(state, fqsEdit, meanErrorEdit);
}

bool FindLevelCrossing(const TBlockState& state, long double dt, long double level, int32_t& k,
                       long double& time) {
  const int32_t last = state.FNormTime.Count() - 1;
  const float* y = state.FNormOutput.Data();
  const float* t = state.FNormTime.Data();
  do {
    if (k > last) return false;
    const long double lower = y[k - 1], upper = y[k];
    if (lower <= level && level <= upper) {
      const long double rise = upper - lower;
      time = t[k - 1] + (rise == 0 ? 0 : dt * (upper - level) / rise);
      ++k;
      return true;
    }
    ++k;
  } while (k < last);
  return false;
}

orb::TTransferModel LagModel(long double gain, std::initializer_list<long double> den,
                             long double deadTime) {
  orb::TTransferModel model;
  model.NumDegree = 0;
  model.DenDegree = static_cast<int32_t>(den.size()) - 1;
  model.Num[0] = gain;
  int32_t k = 0;
  for (long double a : den) model.Den[k++] = a;
  model.DeadTime = deadTime;
  return model;
}

void SimulatedModelCommand(TBlockState& state, orb::TTransferModel model, orb::TRealEdit& fqsEdit,
                           orb::TRealEdit& meanErrorEdit) {
  state.FModelTime.Clear();
  state.FModelOutput.Clear();
  ReduceOrder(model);
  const int32_t n = state.FNormTime.Count();
  bool overflow = false;
  const orb::TSimulResult result =
      model.DenDegree < 1
          ? orb::TSimulResult::kInvalidModel
          : orb::SimulateModel(model, n, state.FModelTime, state.FNormTime.GetValue(n - 1),
                               state.FModelOutput, overflow);
  switch (result) {
    case orb::TSimulResult::kCompleted:
      FinishModelCommand(state, fqsEdit, meanErrorEdit);
      return;
    case orb::TSimulResult::kOverflow:
      ShowInformation(orb::StrFormat(kSimulationStoppedFormat, state.FModelOutput.Count(), n));
      break;
    case orb::TSimulResult::kDeadTimeRefused:  // the simulation has told the user
      break;
    case orb::TSimulResult::kInvalidModel:
      ShowInformation(kModelNotSimulableText);
      break;
  }
  // The curve is drawn as far as it goes; a partial one shows where it diverged.
  state.Repaint(kPaintBox2 | kPaintBox3 | kPaintBox4);
}

}  // namespace velmora
