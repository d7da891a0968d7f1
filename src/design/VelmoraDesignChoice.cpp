#include "design/VelmoraDesignChoice.h"

#include <string>

#include "identification/VelmoraMethods.h"

namespace velmora {

std::optional<TDesignModel> ComparisonModel(std::span<const TCompareRow> rows, int chosen,
                                            TBlockState& state) {
  const bool valid = chosen >= 0 && static_cast<size_t>(chosen) < rows.size() &&
                     rows[static_cast<size_t>(chosen)].HasModel;
  if (!valid) chosen = 0;
  if (rows.empty() || !rows[static_cast<size_t>(chosen)].HasModel) return std::nullopt;
  const TCompareRow& row = rows[static_cast<size_t>(chosen)];
  std::string source = MethodCaption(row.Method);
  if (row.Refined()) source += ", optimiert";
  auto model = DesignModel(row.BestModel(), std::move(source));
  const TMethod* method = FindMethod(row.Method);
  if (model && method && method->TangentDescribesModel && !row.Refined()) {
    const TConstructionRule& tangent = method->Construction;
    UseTangent(model->Plant, static_cast<double>((state.*tangent.Tu).GetValue()),
               static_cast<double>((state.*tangent.Tg).GetValue()));
  }
  return model;
}

}  // namespace velmora
