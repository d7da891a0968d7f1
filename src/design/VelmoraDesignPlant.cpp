#include "design/VelmoraDesignPlant.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "design/VelmoraControllerText.h"
#include "refine/RefineText.h"

namespace velmora {

namespace {

// The lags of a structure with real lags only; nothing for the others.
std::optional<std::vector<double>> RealLags(const TStepModel& model) {
  const auto& p = model.Params;
  switch (model.Kind) {
    case TStructureKind::kPT1Tt:
      return std::vector<double>{p[1]};
    case TStructureKind::kPT2Tt:
      return std::vector<double>{p[1], p[2]};
    case TStructureKind::kPTnTt:
      if (model.Order < 1 || model.Order > kMaxLagOrder) return std::nullopt;
      return std::vector<double>(static_cast<size_t>(model.Order), p[1]);
    case TStructureKind::kPT3Tt:
      return std::vector<double>{p[1], p[2], p[2]};
    case TStructureKind::kPT2STt:
    case TStructureKind::kIT1Tt:
      break;
  }
  return std::nullopt;
}

}  // namespace

std::optional<TPlant> DesignPlant(const TStepModel& model) {
  const auto& p = model.Params;
  if (model.Kind == TStructureKind::kPT2STt) return OscillatingPlant(p[0], p[1], p[2], p[3]);
  if (model.Kind == TStructureKind::kIT1Tt) return IntegratingPlant(p[0], {p[1]}, p[2]);
  const auto lags = RealLags(model);
  if (!lags) return std::nullopt;
  return LagPlant(p[0], *lags, model.DeadTime());
}

std::optional<TDesignModel> IntegratedDesignModel(const TStepModel& differenced, double sampleStep,
                                                  std::string source) {
  const auto lags = RealLags(differenced);
  if (!lags || !std::isfinite(sampleStep) || sampleStep < 0) return std::nullopt;
  const double L = std::max(0.0, differenced.DeadTime() - sampleStep / 2);
  auto plant = IntegratingPlant(differenced.Params[0], *lags, L);
  if (!plant) return std::nullopt;
  TStepModel shown = differenced;
  shown.DeadTime() = L;
  if (differenced.Kind == TStructureKind::kPT1Tt) {
    const TStepModel it1{TStructureKind::kIT1Tt, 1, {differenced.Params[0], lags->front(), L}};
    return TDesignModel{
        std::move(*plant), std::move(source), ModelFormula(it1), ModelPlainLine(it1), {}};
  }
  return TDesignModel{std::move(*plant),
                      std::move(source),
                      ModelFormula(shown) + " · 1/s",
                      ModelPlainLine(shown) + "/s",
                      {}};
}

void UseTangent(TPlant& plant, double Tu, double Tg) {
  plant.FirstOrder = TangentDescription(plant.FirstOrder.K, Tu, Tg);
}

std::optional<TDesignModel> DesignModel(const TStepModel& model, std::string source) {
  auto plant = DesignPlant(model);
  if (!plant) return std::nullopt;
  return TDesignModel{
      std::move(*plant), std::move(source), ModelFormula(model), ModelPlainLine(model), {}};
}

std::string DescriptionText(const TFirstOrder& d) {
  const std::string l = ", L = " + SettingText(d.L, 4);
  if (d.Integrating) return "KI = " + SettingText(d.K, 4) + l;
  return "K = " + SettingText(d.K, 4) + ", T = " + SettingText(d.T, 4) + l;
}

}  // namespace velmora
