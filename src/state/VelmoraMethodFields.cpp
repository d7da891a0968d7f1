#include "state/VelmoraMethodFields.h"

namespace velmora {

namespace {

constexpr TResultField Fqs(TFieldRef field) {
  return {"FQS  =", field};
}
constexpr TResultField MeanError(TFieldRef field) {
  return {"Mittl. Fehler  =", field};
}
constexpr TResultField Time(const char* label, TFieldRef field) {
  return {label, field, "%12.4g", TFieldUnit::kTime};
}

constexpr TResultField kKuepfmueller[] = {
    Time("Tt = Tu  =", VELMORA_FIELD(TuEdit)),
    Time("T1 = Tg  =", VELMORA_FIELD(TgEdit)),
};
constexpr TResultField kStrejc[] = {
    Time("Tt  =", VELMORA_FIELD(TtEdit)),
    Time("T1  =", VELMORA_FIELD(T1Edit)),
};
constexpr TResultField kTuTg[] = {
    Time("Tu  =", VELMORA_FIELD(TuTuTgEdit)), Time("Tg  =", VELMORA_FIELD(TgTuTgEdit)),
    {"Tg/Tu  =", VELMORA_FIELD(TgTuEdit)},    Time("T1  =", VELMORA_FIELD(T1TuTgEdit)),
    Time("T2  =", VELMORA_FIELD(T2TuTgEdit)),
};
constexpr TResultField kNaslin[] = {
    Time("T1  =", VELMORA_FIELD(T1NaslinEdit)),
    Time("T2  =", VELMORA_FIELD(T2NaslinEdit)),
};
constexpr TResultField kOrmanns[] = {
    Time("Tt  =", VELMORA_FIELD(TtOrmannEdit)),
    Time("T1  =", VELMORA_FIELD(T1OrmannEdit)),
    Time("T2  =", VELMORA_FIELD(T2OrmannEdit)),
};
constexpr TResultField kPTn[] = {
    Time("T(10%) =", VELMORA_FIELD(T10Edit)), Time("T(50%) =", VELMORA_FIELD(T50Edit)),
    Time("T(90%) =", VELMORA_FIELD(T90Edit)), Time("T1 =", VELMORA_FIELD(TaEdit)),
    {"n =", VELMORA_FIELD(nEdit), "%3d"},
};
constexpr TResultField kPT2S[] = {
    {"MP1  =", VELMORA_FIELD(MP1Edit)},
    {"MP2  =", VELMORA_FIELD(MP2Edit)},
    Time("Tau  =", VELMORA_FIELD(TauEdit)),
    {"D  =", VELMORA_FIELD(DEdit)},
    {"w0  =", VELMORA_FIELD(w0Edit), "%12.4g", TFieldUnit::kFrequency},
};
constexpr TResultField kThalLarsen[] = {
    Time("T(10%) =", VELMORA_FIELD(T10TLEdit)), Time("T(40%) =", VELMORA_FIELD(T40TLEdit)),
    Time("T(80%) =", VELMORA_FIELD(T80TLEdit)), {"Mue  =", VELMORA_FIELD(MueTLEdit)},
    Time("T1  =", VELMORA_FIELD(T1TLEdit)),     Time("T2 = T3  =", VELMORA_FIELD(T2TLEdit)),
    Time("Tt  =", VELMORA_FIELD(TtTLEdit)),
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

TFieldUnit FieldUnit(std::string_view name) {
  // The cursor, window and marker times of the first two pages.
  static constexpr std::string_view kTimes[] = {
      "t1CursorEdit", "t2CursorEdit",     "dtCursorEdit",     "tStartEdit",
      "tEndEdit",     "t1CursorNormEdit", "t2CursorNormEdit", "dtNormEdit"};
  for (std::string_view time : kTimes)
    if (name == time) return TFieldUnit::kTime;
  for (const TMethodFields* method : MethodFields())
    for (const TResultField& result : method->Results)
      if (name == result.Field.Name) return result.Unit;
  return TFieldUnit::kNone;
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
