// The methods of the comparison. Everything else reads them through
// CompareMethods(), so this is the one place that knows where they live.
#include <array>

#include "compare/VelmoraCompare.h"
#include "identification/VelmoraIdent.h"

namespace velmora {

namespace {
using S = TBlockState;
constexpr std::array<TCompareMethod, 8> kMethods{{
    {"Kuepfmueller", Button10Click, &S::KuepfmuellerButton, &S::FQSKuepfEdit,
     &S::MeanErrorKuepfEdit},
    {"Strejc", Button11Click, &S::StrejcButton, &S::FQSStrejcEdit, &S::MeanErrorStrejcEdit},
    {"PTn", Button15Click, &S::PTnButton, &S::FQSPTnEdit, &S::MeanErrorPTnEdit},
    {"PT2S", PT2SButtonClick, &S::PT2SButton, &S::FQSPT2SEdit, &S::MeanErrorPT2SEdit},
    {"TuTg", PT1T2TuTgButtonClick, &S::PT1T2TuTgButton, &S::FQSTuTgEdit, &S::MeanErrorTuTgEdit},
    {"Naslin", NaslinButtonClick, &S::NaslinButton, &S::FQSNaslinEdit, &S::MeanErrorNaslinEdit},
    {"Ormanns", OrmannsButtonClick, &S::OrmannsButton, &S::FQSOrmannEdit, &S::MeanErrorOrmannEdit},
    {"ThalLarsen", ThalLarsenButtonClick, &S::ThalLarsenButton, &S::FQSTLEdit, &S::MeanErrorTLEdit},
}};
}  // namespace

std::span<const TCompareMethod> CompareMethods() {
  return kMethods;
}

}  // namespace velmora
