#include "simulation/VelmoraTransfer.h"

namespace velmora {

orb::TTransferModel ToTransferModel(const TPlantTransfer& transfer) {
  orb::TTransferModel model;
  model.NumDegree = static_cast<int32_t>(transfer.Num.size()) - 1;
  model.DenDegree = static_cast<int32_t>(transfer.Den.size()) - 1;
  for (size_t k = 0; k < transfer.Num.size(); ++k)
    model.Num[static_cast<int32_t>(k)] = transfer.Num[k];
  for (size_t k = 0; k < transfer.Den.size(); ++k)
    model.Den[static_cast<int32_t>(k)] = transfer.Den[k];
  model.DeadTime = transfer.DeadTime;
  return model;
}

}  // namespace velmora
