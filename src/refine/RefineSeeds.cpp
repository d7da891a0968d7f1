#include "refine/RefineSeeds.h"

#include <array>

namespace velmora {

namespace {

using K = TStructureKind;

double Gain(TBlockState& s) {
  return static_cast<double>(s.InEdit.GetValue() * s.KSEdit.GetValue());
}

double Value(orb::TRealEdit& edit) {
  return static_cast<double>(edit.GetValue());
}

TStepModel Make(K kind, std::array<double, kMaxModelParams> params, int32_t order = 1) {
  return {kind, order, params};
}

TStepModel Kuepfmueller(TBlockState& s) {
  if (s.Type2RB)
    return Make(K::kIT1Tt, {static_cast<double>(s.InEdit.GetValue() * s.KISEdit.GetValue()),
                            Value(s.TuEdit), 0});
  return Make(K::kPT1Tt, {Gain(s), Value(s.TgEdit), Value(s.TuEdit)});
}
TStepModel Strejc(TBlockState& s) {
  return Make(K::kPT1Tt, {Gain(s), Value(s.T1Edit), Value(s.TtEdit)});
}
TStepModel PTn(TBlockState& s) {
  return Make(K::kPTnTt, {Gain(s), Value(s.TaEdit), 0}, s.nEdit.GetValue());
}
TStepModel PT2S(TBlockState& s) {
  return Make(K::kPT2STt, {Gain(s), Value(s.DEdit), Value(s.w0Edit), 0});
}
TStepModel TuTg(TBlockState& s) {
  return Make(K::kPT2Tt, {Gain(s), Value(s.T1TuTgEdit), Value(s.T2TuTgEdit), 0});
}
TStepModel Naslin(TBlockState& s) {
  return Make(K::kPT2Tt, {Gain(s), Value(s.T1NaslinEdit), Value(s.T2NaslinEdit), 0});
}
TStepModel Ormanns(TBlockState& s) {
  return Make(K::kPT2Tt,
              {Gain(s), Value(s.T1OrmannEdit), Value(s.T2OrmannEdit), Value(s.TtOrmannEdit)});
}
TStepModel ThalLarsen(TBlockState& s) {
  return Make(K::kPT3Tt, {Gain(s), Value(s.T1TLEdit), Value(s.T2TLEdit), Value(s.TtTLEdit)});
}

constexpr std::array<TMethodSeed, 8> kSeeds{{
    {"Kuepfmueller", K::kPT1Tt, Kuepfmueller},
    {"Strejc", K::kPT1Tt, Strejc},
    {"PTn", K::kPTnTt, PTn},
    {"PT2S", K::kPT2STt, PT2S},
    {"TuTg", K::kPT2Tt, TuTg},
    {"Naslin", K::kPT2Tt, Naslin},
    {"Ormanns", K::kPT2Tt, Ormanns},
    {"ThalLarsen", K::kPT3Tt, ThalLarsen},
}};

}  // namespace

std::span<const TMethodSeed> MethodSeeds() {
  return kSeeds;
}

const TMethodSeed* FindMethodSeed(std::string_view method) {
  for (const TMethodSeed& seed : kSeeds)
    if (method == seed.Method) return &seed;
  return nullptr;
}

}  // namespace velmora
