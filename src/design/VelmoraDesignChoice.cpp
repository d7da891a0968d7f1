#include "design/VelmoraDesignChoice.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "identification/VelmoraMethods.h"

namespace velmora {

namespace {

// The step of the difference quotient, as the normalisation takes it.
double SampleStep(const TBlockState& state) {
  if (state.FRecTime.Count() < 2) return 0;
  return static_cast<double>(state.FRecTime.GetValue(1) - state.FRecTime.GetValue(0));
}

// |width / value| where both are finite and the value is not 0, else the
// default.
double Relative(double width, double value, double fallback) {
  const double r = std::abs(width / value);
  return std::isfinite(r) && value != 0 ? r : fallback;
}

// The box of the refined model's 95 % intervals: the gain's, the widest of the
// time constants' (w0 counts as one), the dead time's; each component without
// an interval keeps the default.
TUncertainty IntervalBox(const TCompareRow& row) {
  TUncertainty box;
  if (!row.Refined()) return box;
  const TStepModel plant = row.BestPlant();
  const auto widths = row.RefinedCi95();
  const TStructureInfo& info = StructureInfo(plant.Kind);
  const TUncertainty fallback;
  box.K = Relative(widths[0], plant.Params[0], fallback.K);
  box.L = Relative(widths[info.ParamCount - 1], plant.DeadTime(), fallback.L);
  double t = -1;
  for (int32_t i = 1; i + 1 < info.ParamCount; ++i)
    if (info.Roles[i] == TParamRole::kTimeConstant || info.Roles[i] == TParamRole::kFrequency)
      t = std::max(t, Relative(widths[i], plant.Params[i], -1));
  box.T = t >= 0 ? t : fallback.T;
  return box;
}

}  // namespace

std::optional<TDesignModel> ComparisonModel(std::span<const TCompareRow> rows, int chosen,
                                            TBlockState& state) {
  const bool valid = chosen >= 0 && static_cast<size_t>(chosen) < rows.size() &&
                     rows[static_cast<size_t>(chosen)].HasModel;
  if (!valid) chosen = 0;
  if (rows.empty() || !rows[static_cast<size_t>(chosen)].HasModel) return std::nullopt;
  const TCompareRow& row = rows[static_cast<size_t>(chosen)];
  std::string source = MethodCaption(row.Method);
  if (row.Refined()) source += ", optimiert";
  // A step model counts its dead time from the window's start, the plant from the step.
  TStepModel plant = row.BestPlant();
  if (!row.Driven) plant.DeadTime() = std::max(0.0, plant.DeadTime() - StepTime(state));
  auto model = state.ICB ? IntegratedDesignModel(plant, SampleStep(state), std::move(source))
                         : DesignModel(plant, std::move(source));
  if (model) model->Box = IntervalBox(row);
  if (state.ICB) return model;
  const TMethod* method = FindMethod(row.Method);
  if (model && method && method->TangentDescribesModel && !row.Refined()) {
    const TConstructionRule& tangent = method->Construction;
    UseTangent(model->Plant, static_cast<double>((state.*tangent.Tu).GetValue()),
               static_cast<double>((state.*tangent.Tg).GetValue()));
  }
  return model;
}

}  // namespace velmora
