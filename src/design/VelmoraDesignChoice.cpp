#include "design/VelmoraDesignChoice.h"

#include <string>

#include "identification/VelmoraMethods.h"

namespace velmora {

namespace {

// The step of the difference quotient, as the normalisation takes it.
double SampleStep(const TBlockState& state) {
  if (state.FRecTime.Count() < 2) return 0;
  return static_cast<double>(state.FRecTime.GetValue(1) - state.FRecTime.GetValue(0));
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
  if (state.ICB)
    return IntegratedDesignModel(row.BestPlant(), SampleStep(state), std::move(source));
  auto model = DesignModel(row.BestPlant(), std::move(source));
  const TMethod* method = FindMethod(row.Method);
  if (model && method && method->TangentDescribesModel && !row.Refined()) {
    const TConstructionRule& tangent = method->Construction;
    UseTangent(model->Plant, static_cast<double>((state.*tangent.Tu).GetValue()),
               static_cast<double>((state.*tangent.Tg).GetValue()));
  }
  return model;
}

}  // namespace velmora
