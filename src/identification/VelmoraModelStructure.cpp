#include "identification/VelmoraModelStructure.h"

#include <cstddef>

namespace velmora {

namespace {

using R = TParamRole;

constexpr std::array<TStructureInfo, 6> kStructures{{
    {TStructureKind::kPT1Tt,
     "P-T1-Tt",
     3,
     {"K", "T1", "Tt"},
     {R::kGain, R::kTimeConstant, R::kDeadTime}},
    {TStructureKind::kPT2Tt,
     "P-T2-Tt",
     4,
     {"K", "T1", "T2", "Tt"},
     {R::kGain, R::kTimeConstant, R::kTimeConstant, R::kDeadTime}},
    {TStructureKind::kPTnTt,
     "P-Tn-Tt",
     3,
     {"K", "T", "Tt"},
     {R::kGain, R::kTimeConstant, R::kDeadTime}},
    {TStructureKind::kPT3Tt,
     "P-T3-Tt",
     4,
     {"K", "T1", "T2", "Tt"},
     {R::kGain, R::kTimeConstant, R::kTimeConstant, R::kDeadTime}},
    {TStructureKind::kPT2STt,
     "P-T2S-Tt",
     4,
     {"K", "D", "w0", "Tt"},
     {R::kGain, R::kDamping, R::kFrequency, R::kDeadTime}},
    {TStructureKind::kIT1Tt,
     "I-T1-Tt",
     3,
     {"KI", "T1", "Tt"},
     {R::kGain, R::kTimeConstant, R::kDeadTime}},
}};

}  // namespace

const TStructureInfo& StructureInfo(TStructureKind kind) {
  return kStructures[static_cast<std::size_t>(kind)];
}

}  // namespace velmora
