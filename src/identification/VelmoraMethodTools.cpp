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

long double FinalValue(const float* y, int32_t n, TThirds thirds) {
  constexpr long double kOneThird = 1.0L / 3.0L;
  const long double sum = static_cast<long double>(y[n - 1]) + y[n - 2] + y[n - 3];
  return thirds == TThirds::kDivide ? sum / 3 : sum * kOneThird;
}

long double StepWidth(const TBlockState& state) {
  return static_cast<long double>(state.FNormTime[1]) - state.FNormTime[0];
}

// Two slopes are equal only when their numerators lie within 2^-62 of each
// other relative to the larger, as the division by the same positive normal
// denominator rounds them to the same value. So a centre whose numerator lies
// further below the largest one met so far can never be, or tie with, the
// steepest, and needs no division; the others are taken in order, so the last
// of equal slopes still wins. A denominator that is not positive, or so large
// or small that a slope could leave the normal range, divides at every centre.
bool SteepestSlope(const float* y, int32_t n, long double dt, long double& sMax, int32_t& cMax) {
  constexpr long double kBand = 1 - 0x1p-60L;
  const long double denominator = 12 * dt;
  if (denominator == 0) return false;
  const bool screened = denominator > 1e-4000L && denominator < 1e4000L;
  sMax = -1;
  cMax = 2;
  long double steepest = 0;
  for (int32_t c = 2; c <= n - 3; ++c) {
    const long double numerator = std::fabs(static_cast<long double>(y[c - 2]) - 8.0L * y[c - 1] +
                                            8.0L * y[c + 1] - y[c + 2]);
    if (screened && numerator < steepest * kBand) continue;
    if (numerator > steepest) steepest = numerator;
    const long double s = numerator / denominator;
    if (sMax <= s) {
      sMax = s;
      cMax = c;
    }
  }
  return true;
}

int32_t JointFreeStart(const TBlockState& state) {
  const int32_t onset = state.FSmoothing.Onset;
  const bool smoothed = &state.AnalysedOutput() == &state.FSmoothOutput && state.SmoothCB;
  return smoothed && onset < state.FNormTime.Count() - 10 ? onset : 0;
}

namespace {
// The model curve of a closed-form response with the plant gain and the two
// parameters the fields hold, then the fit fields and the repaint.
void ClosedFormModelCommand(TBlockState& state, const TClosedModel& model, orb::TRealEdit& fqsEdit,
                            orb::TRealEdit& meanErrorEdit, const std::string& notFiniteText = {}) {
  if (BuildModelCurve(state, model, notFiniteText))
    FinishModelCommand(state, fqsEdit, meanErrorEdit);
}
}  // namespace

// The braced lists read the gain and then the fields in this order.
void PT1T2ModelCommand(TBlockState& state, orb::TRealEdit& t1Edit, orb::TRealEdit& t2Edit,
                       orb::TRealEdit& fqsEdit, orb::TRealEdit& meanErrorEdit) {
  ClosedFormModelCommand(state, TPT1T2Model{PlantGain(state), t1Edit.GetValue(), t2Edit.GetValue()},
                         fqsEdit, meanErrorEdit);
}

void PT1TtModelCommand(TBlockState& state, orb::TRealEdit& ttEdit, orb::TRealEdit& t1Edit,
                       orb::TRealEdit& fqsEdit, orb::TRealEdit& meanErrorEdit,
                       const std::string& notFiniteText) {
  ClosedFormModelCommand(state, TPT1TtModel{PlantGain(state), ttEdit.GetValue(), t1Edit.GetValue()},
                         fqsEdit, meanErrorEdit, notFiniteText);
}

std::optional<TCrossing> FindLevelCrossing(const TBlockState& state, long double dt,
                                           long double level, int32_t& k) {
  const int32_t last = state.FNormTime.Count() - 1;
  const float* y = state.AnalysedOutput().Data();
  const float* t = state.FNormTime.Data();
  do {
    if (k > last) return std::nullopt;
    const long double lower = y[k - 1], upper = y[k];
    if (lower <= level && level <= upper) {
      const long double rise = upper - lower;
      ++k;
      if (rise == 0) return TCrossing{t[k - 2], true};
      // Measured from the upper sample, the fraction puts a crossing up to a
      // sample off, and the crossing jumps by two samples where the curve moves
      // it past one. A model's response moves only as its model does, so there
      // the fraction is measured from the lower sample.
      if (state.FSmoothing.ByModel && &state.AnalysedOutput() == &state.FSmoothOutput)
        return TCrossing{t[k - 2] + dt * (level - lower) / rise, false};
      return TCrossing{t[k - 2] + dt * (upper - level) / rise, false};
    }
    ++k;
  } while (k < last);
  return std::nullopt;
}

bool ScanOscillation(const float* y, const float* t, int32_t n, TOscillation& o) {
  const long double yE = y[n - 1];
  bool crossing1 = false, crossing2 = false, maximum1 = false, maximum2 = false;
  for (int32_t i = 2; i <= n - 1; ++i) {
    if (y[i - 1] <= yE && yE < y[i]) {
      const long double tc = (static_cast<long double>(t[i - 1]) + t[i]) / 2;
      (crossing1 ? o.Tc2 : o.Tc1) = tc;
      crossing2 = crossing1;
      crossing1 = true;
    }
    if (y[i - 2] < y[i - 1] && y[i - 1] >= y[i]) {
      const long double height = y[i - 1] - yE;
      (maximum1 ? o.Mp2 : o.Mp1) = height;
      maximum2 = maximum1;
      maximum1 = true;
    }
    if (crossing1 && crossing2 && maximum1 && maximum2) return true;
  }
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
    case orb::TSimulResult::kDeadTimeRefused:
      orb::ShowDeadTimeRefusal();
      break;
    case orb::TSimulResult::kInvalidModel:
      ShowInformation(kModelNotSimulableText);
      break;
  }
  // The curve is drawn as far as it goes; a partial one shows where it diverged.
  state.Repaint(kPaintBox2 | kPaintBox3 | kPaintBox4);
}

}  // namespace velmora
