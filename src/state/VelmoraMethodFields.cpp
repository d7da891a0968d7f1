#include "state/VelmoraMethodFields.h"

namespace velmora {

namespace {

constexpr TResultField Fqs(TFieldRef field) {
  return {"FQS  =", field};
}
constexpr TResultField MeanError(TFieldRef field) {
  return {"Mittl. Fehler  =", field};
}

constexpr TResultField kKuepfmueller[] = {
    {"Tt = Tu  =", VELMORA_FIELD(TuEdit)},
    {"T1 = Tg  =", VELMORA_FIELD(TgEdit)},
};
constexpr TResultField kStrejc[] = {
    {"Tt  =", VELMORA_FIELD(TtEdit)},
    {"T1  =", VELMORA_FIELD(T1Edit)},
};
constexpr TResultField kTuTg[] = {
    {"Tu  =", VELMORA_FIELD(TuTuTgEdit)},  {"Tg  =", VELMORA_FIELD(TgTuTgEdit)},
    {"Tg/Tu  =", VELMORA_FIELD(TgTuEdit)}, {"T1  =", VELMORA_FIELD(T1TuTgEdit)},
    {"T2  =", VELMORA_FIELD(T2TuTgEdit)},
};
constexpr TResultField kNaslin[] = {
    {"T1  =", VELMORA_FIELD(T1NaslinEdit)},
    {"T2  =", VELMORA_FIELD(T2NaslinEdit)},
};
constexpr TResultField kOrmanns[] = {
    {"Tt  =", VELMORA_FIELD(TtOrmannEdit)},
    {"T1  =", VELMORA_FIELD(T1OrmannEdit)},
    {"T2  =", VELMORA_FIELD(T2OrmannEdit)},
};
constexpr TResultField kPTn[] = {
    {"T(10%) =", VELMORA_FIELD(T10Edit)}, {"T(50%) =", VELMORA_FIELD(T50Edit)},
    {"T(90%) =", VELMORA_FIELD(T90Edit)}, {"T1 =", VELMORA_FIELD(TaEdit)},
    {"n =", VELMORA_FIELD(nEdit), "%3d"},
};
constexpr TResultField kPT2S[] = {
    {"MP1  =", VELMORA_FIELD(MP1Edit)}, {"MP2  =", VELMORA_FIELD(MP2Edit)},
    {"Tau  =", VELMORA_FIELD(TauEdit)}, {"D  =", VELMORA_FIELD(DEdit)},
    {"w0  =", VELMORA_FIELD(w0Edit)},
};
constexpr TResultField kThalLarsen[] = {
    {"T(10%) =", VELMORA_FIELD(T10TLEdit)}, {"T(40%) =", VELMORA_FIELD(T40TLEdit)},
    {"T(80%) =", VELMORA_FIELD(T80TLEdit)}, {"Mue  =", VELMORA_FIELD(MueTLEdit)},
    {"T1  =", VELMORA_FIELD(T1TLEdit)},     {"T2 = T3  =", VELMORA_FIELD(T2TLEdit)},
    {"Tt  =", VELMORA_FIELD(TtTLEdit)},
};

}  // namespace

constexpr TMethodFields kKuepfmuellerFields{kKuepfmueller, Fqs(VELMORA_FIELD(FQSKuepfEdit)),
                                            MeanError(VELMORA_FIELD(MeanErrorKuepfEdit)),
                                            "KuepfmuellerButton", &TBlockState::KuepfmuellerButton};
constexpr TMethodFields kStrejcFields{kStrejc, Fqs(VELMORA_FIELD(FQSStrejcEdit)),
                                      MeanError(VELMORA_FIELD(MeanErrorStrejcEdit)), "StrejcButton",
                                      &TBlockState::StrejcButton};
constexpr TMethodFields kTuTgFields{kTuTg, Fqs(VELMORA_FIELD(FQSTuTgEdit)),
                                    MeanError(VELMORA_FIELD(MeanErrorTuTgEdit)), "PT1T2TuTgButton",
                                    &TBlockState::PT1T2TuTgButton};
constexpr TMethodFields kNaslinFields{kNaslin, Fqs(VELMORA_FIELD(FQSNaslinEdit)),
                                      MeanError(VELMORA_FIELD(MeanErrorNaslinEdit)), "NaslinButton",
                                      &TBlockState::NaslinButton};
constexpr TMethodFields kOrmannsFields{kOrmanns, Fqs(VELMORA_FIELD(FQSOrmannEdit)),
                                       MeanError(VELMORA_FIELD(MeanErrorOrmannEdit)),
                                       "OrmannsButton", &TBlockState::OrmannsButton};
constexpr TMethodFields kPTnFields{kPTn, Fqs(VELMORA_FIELD(FQSPTnEdit)),
                                   MeanError(VELMORA_FIELD(MeanErrorPTnEdit)), "PTnButton",
                                   &TBlockState::PTnButton};
constexpr TMethodFields kPT2SFields{kPT2S, Fqs(VELMORA_FIELD(FQSPT2SEdit)),
                                    MeanError(VELMORA_FIELD(MeanErrorPT2SEdit)), "PT2SButton",
                                    &TBlockState::PT2SButton};
constexpr TMethodFields kThalLarsenFields{kThalLarsen, Fqs(VELMORA_FIELD(FQSTLEdit)),
                                          MeanError(VELMORA_FIELD(MeanErrorTLEdit)),
                                          "ThalLarsenButton", &TBlockState::ThalLarsenButton};

namespace {
constexpr const TMethodFields* kMethodFields[] = {
    &kKuepfmuellerFields, &kStrejcFields, &kTuTgFields, &kNaslinFields,
    &kOrmannsFields,      &kPTnFields,    &kPT2SFields, &kThalLarsenFields,
};
}  // namespace

std::span<const TMethodFields* const> MethodFields() {
  return kMethodFields;
}

void ClearMethodResults(TBlockState& state) {
  for (const TMethodFields* method : MethodFields())
    ForEachMethodField(*method, [&](const TResultField& result) {
      orb::TNumericEdit& field = result.Field.Get(state);
      if (auto* real = dynamic_cast<orb::TRealEdit*>(&field)) real->SetValue(0);
      if (auto* count = dynamic_cast<orb::TIntegerEdit*>(&field)) count->SetValue(0);
    });
}

}  // namespace velmora
