#include "identification/VelmoraMethods.h"

#include "identification/VelmoraStepInput.h"

#include <algorithm>
#include <array>

#include "components/OrbString.h"
#include "identification/VelmoraFrame.h"
#include "identification/VelmoraIdent.h"
#include "identification/VelmoraNoiseHints.h"
#include "identification/VelmoraStepInput.h"

namespace velmora {

namespace {

// Numbers of the texts in the string library.
constexpr int32_t kTuTgWithoutSelfRegulationText = 1601;
constexpr int32_t kPT2SNoOvershootText = 1602;

constexpr const char* kNumericalFailureText =
    "Parameter konnten nicht ermittelt werden: Numerischer Fehler.";

// The refusals every parameter routine shares.
constexpr TRefusal kSharedRefusals[] = {
    {kResultTooFewValues,
     "Parameter konnten nicht ermittelt werden: Nicht genügend Werte für Streckenanalyse "
     "vorhanden."},
    {kResultNegativeGain,
     "Parameter konnten nicht ermittelt werden: Strecke besitzt vermutlich negative "
     "Verstärkung."},
    {kResultUnsuitableType,
     "Parameter konnten nicht ermittelt werden: Unbekannter Streckentyp. Ermitteln Sie zunächst "
     "den Streckentyp bzw. wählen Sie ihn manuell."},
};

constexpr TRefusal kKuepfmuellerRefusals[] = {{kKuepfmuellerNumericalFault, kNumericalFailureText}};
constexpr const char* kStrejcText = "Parameter konnten nicht ermittelt werden.";
constexpr TRefusal kStrejcRefusals[] = {
    {kStrejcNotDetermined, kStrejcText, 0, "Es liegen weniger als drei normierte Werte vor."},
    {kStrejcPointMissing, kStrejcText, 0,
     "Die Sprungantwort durchläuft 20 % oder 80 % ihres letzten Werts nicht. Wählen Sie ein "
     "Zeitfenster, das den ganzen Anstieg enthält."},
    {kStrejcNoFinalValue, kStrejcText, 0,
     "Der letzte Wert ist 0 oder liegt unter dem 20-%-Punkt. Prüfen Sie den Ausgangsoffset und "
     "das Ende des Zeitfensters."},
    {kStrejcPointsCoincide, kStrejcText, 0,
     "Die Punkte bei 20 % und 80 % fallen zusammen oder der 80-%-Punkt erreicht den letzten "
     "Wert. Wählen Sie eine kleinere Schrittweite oder ein längeres Zeitfenster."},
    {kStrejcAtWindowStart, kStrejcText, 0,
     "Der 20-%-Punkt liegt am Anfang des Zeitfensters. Lassen Sie das Zeitfenster vor dem "
     "Sprung beginnen."},
};
constexpr TRefusal kPTnRefusals[] = {{kPTnNumericalFault, kNumericalFailureText}};
constexpr TRefusal kPT2SRefusals[] = {
    {kPT2SNumericalFault, kNumericalFailureText},
    {kPT2SNoOvershoot,
     "Parameter konnten nicht ermittelt werden: Kein Überschwingen gefunden. Die Sprungantwort "
     "muss mindestens zweimal über ihren Endwert schwingen.",
     kPT2SNoOvershootText},
};
constexpr TRefusal kTuTgRefusals[] = {
    {kTuTgRatioTooSmall, "Parameter konnten nicht ermittelt werden: Tg/Tu zu klein."},
    {kTuTgRatioTooLarge, "Parameter konnten nicht ermittelt werden: Tg/Tu zu groß."},
    {kTuTgNumericalFault, kNumericalFailureText},
    {kTuTgWithoutSelfRegulation,
     "Parameter konnten nicht ermittelt werden: Das Tu/Tg-Verfahren ist nur für Strecken mit "
     "Ausgleich anwendbar.",
     kTuTgWithoutSelfRegulationText},
};
constexpr TRefusal kNaslinRefusals[] = {
    {kNaslinNumericalFault, kNumericalFailureText, 0,
     "Die langsame Abklingkurve hat keine darstellbare Amplitude."},
    {kNaslinNoSlowDecay, kNumericalFailureText, 0,
     "Die Abweichung vom größten Wert ist um die Mitte des Zeitfensters nicht mehr positiv oder "
     "konstant: Die Antwort schwingt über oder ist dort schon eingeschwungen. Kürzen Sie das "
     "Zeitfenster oder nehmen Sie P-T2S."},
    {kNaslinNoFastDecay, kNumericalFailureText, 0,
     "Nach Abzug der langsamen Abklingkurve bleibt nahe dem Anfang keine positive Abweichung: "
     "Die Antwort steigt dort so steil wie eine Verzögerung erster Ordnung oder steiler. Nehmen "
     "Sie Strejc oder Küpfmüller."},
};
constexpr TRefusal kOrmannsRefusals[] = {
    {kOrmannsRatioTooLarge, "Parameter konnten nicht ermittelt werden: t30/t70 > 0.45."},
    {kOrmannsNumericalFault, kNumericalFailureText},
    {kOrmannsNegativeLag,
     "Parameter konnten nicht ermittelt werden: t30/t70 < 0.3027 ergibt eine negative "
     "Zeitkonstante T2.",
     0,
     "Die Antwort steigt steiler an als die eines P-T2-Tt-Modells. Nehmen Sie Strejc oder "
     "Küpfmüller."},
};
constexpr TRefusal kThalLarsenRefusals[] = {
    {kThalLarsenNotApplicable,
     "Parameter konnten nicht ermittelt werden: Verfahren nicht anwendbar."}};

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

// Without self-regulation: KI = InEdit x KISEdit, T1 = Tu, where the final
// tangent meets zero, Tt = 0.
TStepModel KuepfmuellerSeed(TBlockState& s) {
  if (s.Type2RB)
    return Make(K::kIT1Tt, {static_cast<double>(s.InEdit.GetValue() * s.KISEdit.GetValue()),
                            Value(s.TuEdit), 0});
  return Make(K::kPT1Tt, {Gain(s), Value(s.TgEdit), Value(s.TuEdit)});
}
TStepModel StrejcSeed(TBlockState& s) {
  return Make(K::kPT1Tt, {Gain(s), Value(s.T1Edit), Value(s.TtEdit)});
}
TStepModel PTnSeed(TBlockState& s) {
  return Make(K::kPTnTt, {Gain(s), Value(s.TaEdit), 0}, s.nEdit.GetValue());
}
TStepModel PT2SSeed(TBlockState& s) {
  return Make(K::kPT2STt, {Gain(s), Value(s.DEdit), Value(s.w0Edit), 0});
}
TStepModel TuTgSeed(TBlockState& s) {
  return Make(K::kPT2Tt, {Gain(s), Value(s.T1TuTgEdit), Value(s.T2TuTgEdit), 0});
}
TStepModel NaslinSeed(TBlockState& s) {
  return Make(K::kPT2Tt, {Gain(s), Value(s.T1NaslinEdit), Value(s.T2NaslinEdit), 0});
}
TStepModel OrmannsSeed(TBlockState& s) {
  return Make(K::kPT2Tt,
              {Gain(s), Value(s.T1OrmannEdit), Value(s.T2OrmannEdit), Value(s.TtOrmannEdit)});
}
TStepModel ThalLarsenSeed(TBlockState& s) {
  return Make(K::kPT3Tt, {Gain(s), Value(s.T1TLEdit), Value(s.T2TLEdit), Value(s.TtTLEdit)});
}

using C = TConstructionKind;

constexpr TConstructionRule Tangent(orb::TRealEdit TBlockState::*tu,
                                    orb::TRealEdit TBlockState::*tg) {
  return {C::kTangent, tu, tg};
}
// meanFinal: the final value is the mean of the last three samples, else the last.
constexpr TConstructionRule Levels(std::span<const double> fractions, bool meanFinal) {
  return {C::kLevels, nullptr, nullptr, fractions, meanFinal};
}
constexpr TConstructionRule kExtrema{.Kind = C::kExtrema};
constexpr TConstructionRule kSecants{.Kind = C::kSecants};
constexpr double kStrejcLevels[] = {0.2, 0.8};
constexpr double kPTnLevels[] = {0.1, 0.5, 0.9};
constexpr double kOrmannsLevels[] = {0.3, 0.7};
constexpr double kThalLarsenLevels[] = {0.1, 0.4, 0.8};

// Pages of "Identifikation": P-T1-Tt, P-T1-T2-(Tt), P-Tn, P-T2S, P-T3-Tt. Every
// member is given, so a row that misses one is a compiler warning.
const TMethod kMethods[] = {
    {"Kuepfmueller", "Küpfmüller", 0, " Küpfmüller-Verfahren", CalcKuepfmueller, KuepfmuellerModel,
     nullptr, Button10Click, kKuepfmuellerFields, kKuepfmuellerRefusals, K::kPT1Tt,
     KuepfmuellerSeed, Tangent(&TBlockState::TuEdit, &TBlockState::TgEdit), false},
    {"Strejc", "Strejc", 0, " Strejc-Verfahren ", CalcStrejc, StrejcModel, nullptr, Button11Click,
     kStrejcFields, kStrejcRefusals, K::kPT1Tt, StrejcSeed, Levels(kStrejcLevels, false), false},
    {"PTn", "P-Tn", 2, " P-Tn-Approximation ", CalcPTn, PTnModel, nullptr, Button15Click,
     kPTnFields, kPTnRefusals, K::kPTnTt, PTnSeed, Levels(kPTnLevels, true), false},
    {"PT2S", "P-T2S", 3, " P-T2S-Approximation", CalcPT2S, PT2SModel, nullptr, PT2SButtonClick,
     kPT2SFields, kPT2SRefusals, K::kPT2STt, PT2SSeed, kExtrema, false},
    // Its lags come from a table by Tg/Tu; the tangent is what it measured.
    {"TuTg", "Tu/Tg", 1, " Tu/Tg-Verfahren ", CalcTuTg, TuTgModel, TuTgRefused,
     PT1T2TuTgButtonClick, kTuTgFields, kTuTgRefusals, K::kPT2Tt, TuTgSeed,
     Tangent(&TBlockState::TuTuTgEdit, &TBlockState::TgTuTgEdit), true},
    {"Naslin", "Naslin", 1, " Naslin-Verfahren ", CalcNaslin, NaslinModel, nullptr,
     NaslinButtonClick, kNaslinFields, kNaslinRefusals, K::kPT2Tt, NaslinSeed, kSecants, false},
    {"Ormanns", "Ormanns", 1, " Ormanns-Verfahren ", CalcOrmanns, OrmannsModel, nullptr,
     OrmannsButtonClick, kOrmannsFields, kOrmannsRefusals, K::kPT2Tt, OrmannsSeed,
     Levels(kOrmannsLevels, true), false},
    {"ThalLarsen", "Thal-Larsen", 4, " Verfahren nach Thal-Larsen ", CalcThalLarsen,
     ThalLarsenModel, nullptr, ThalLarsenButtonClick, kThalLarsenFields, kThalLarsenRefusals,
     K::kPT3Tt, ThalLarsenSeed, Levels(kThalLarsenLevels, true), false},
};

const TRefusal* FindRefusal(std::span<const TRefusal> refusals, int code) {
  const auto it = std::find_if(refusals.begin(), refusals.end(),
                               [code](const TRefusal& refusal) { return refusal.Code == code; });
  return it == refusals.end() ? nullptr : &*it;
}

}  // namespace

std::string LibraryText(int32_t id, const char* builtIn) {
  const std::string text = orb::LoadStringText(id);
  return text.empty() ? builtIn : text;
}

std::span<const TMethod> Methods() {
  return kMethods;
}

const TMethod* FindMethod(std::string_view name) {
  for (const TMethod& method : kMethods)
    if (name == method.Name) return &method;
  return nullptr;
}

const TMethod& MethodOf(int (*calc)(TBlockState&)) {
  return *std::find_if(std::begin(kMethods), std::end(kMethods),
                       [calc](const TMethod& method) { return method.Calc == calc; });
}

bool ReportRefusal(std::span<const TRefusal> refusals, int code, bool measured) {
  const TRefusal* refusal = code == kResultOk ? nullptr : FindRefusal(refusals, code);
  if (!refusal) return false;
  std::string text =
      refusal->TextId ? LibraryText(refusal->TextId, refusal->Text) : std::string(refusal->Text);
  if (measured && refusal->Reason) text += std::string(" ") + refusal->Reason;
  ShowInformation(text);
  return true;
}

bool ReportResult(const TMethod& method, int code, bool measured) {
  if (code == kResultOk) return false;
  if (!ReportRefusal(kSharedRefusals, code, measured))
    ReportRefusal(method.Refusals, code, measured);
  return true;
}

void RunMethod(const TMethod& method, TBlockState& state) {
  if (!NormInputIsStep(state)) {  // no step response to read
    ShowInformation(kNotSingleStepText);
    state.FModelTime.Clear();
    state.FModelOutput.Clear();
    state.Repaint(kPaintBox4);
    return;
  }
  if (!ReportResult(method, method.Calc(state), state.MeasuredMode)) {
    if (RefuseModelWithoutGain(state)) {
      state.FModelTime.Clear();
      state.FModelOutput.Clear();
      state.Repaint(kPaintBox4);
    } else {
      method.Model(state);
    }
  } else if (method.Refused) {
    method.Refused(state);
  }
}

}  // namespace velmora
