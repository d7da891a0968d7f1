// Which model structure each identification method fits, and how its seed is
// read from the method's result fields after the method has run.
#pragma once

#include <span>
#include <string_view>

#include "refine/RefineModels.h"
#include "state/VelmoraState.h"

namespace velmora {

struct TMethodSeed {
  const char* Method;        // the command-line name: "Kuepfmueller", ...
  TStructureKind Structure;  // the structure of the method's model
  // The method's model as its fields hold it, K = InEdit x KSEdit. Methods
  // without a dead time seed Tt = 0.
  TStepModel (*Read)(TBlockState& state);
};

// In the order of the command line: Kuepfmueller, Strejc, PTn, PT2S, TuTg,
// Naslin, Ormanns, ThalLarsen. Kuepfmueller reads an I-T1-Tt model when the
// plant is marked "ohne Ausgleich" (KI = InEdit x KISEdit, T1 = TuEdit, where
// the final tangent meets zero, Tt = 0).
std::span<const TMethodSeed> MethodSeeds();

// The row of a method by its command-line name; nullptr for an unknown name.
const TMethodSeed* FindMethodSeed(std::string_view method);

}  // namespace velmora
