#include "design/VelmoraDesignPlant.h"

#include <vector>

#include "design/VelmoraControllerText.h"
#include "refine/RefineText.h"

namespace velmora {

std::optional<TPlant> DesignPlant(const TStepModel& model) {
  const auto& p = model.Params;
  switch (model.Kind) {
    case TStructureKind::kPT1Tt:
      return LagPlant(p[0], {p[1]}, p[2]);
    case TStructureKind::kPT2Tt:
      return LagPlant(p[0], {p[1], p[2]}, p[3]);
    case TStructureKind::kPTnTt:
      if (model.Order < 1 || model.Order > kMaxLagOrder) return std::nullopt;
      return LagPlant(p[0], std::vector<double>(static_cast<size_t>(model.Order), p[1]), p[2]);
    case TStructureKind::kPT3Tt:
      return LagPlant(p[0], {p[1], p[2], p[2]}, p[3]);
    case TStructureKind::kPT2STt:
      return OscillatingPlant(p[0], p[1], p[2], p[3]);
    case TStructureKind::kIT1Tt:
      return IntegratingPlant(p[0], {p[1]}, p[2]);
  }
  return std::nullopt;
}

void UseTangent(TPlant& plant, double Tu, double Tg) {
  plant.FirstOrder = TangentDescription(plant.FirstOrder.K, Tu, Tg);
}

std::optional<TDesignModel> DesignModel(const TStepModel& model, std::string source) {
  auto plant = DesignPlant(model);
  if (!plant) return std::nullopt;
  return TDesignModel{std::move(*plant), std::move(source), ModelFormula(model),
                      ModelPlainLine(model)};
}

std::string DescriptionText(const TFirstOrder& d) {
  const std::string l = ", L = " + SettingText(d.L, 4);
  if (d.Integrating) return "KI = " + SettingText(d.K, 4) + l;
  return "K = " + SettingText(d.K, 4) + ", T = " + SettingText(d.T, 4) + l;
}

}  // namespace velmora
