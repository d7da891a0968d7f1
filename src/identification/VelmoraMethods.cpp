#include "identification/VelmoraMethods.h"

#include <algorithm>

#include "components/OrbString.h"
#include "identification/VelmoraFrame.h"
#include "identification/VelmoraIdent.h"
#include "identification/VelmoraNoiseHints.h"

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

// Pages of "Identifikation": P-T1-Tt, P-T1-T2-(Tt), P-Tn, P-T2S, P-T3-Tt.
const TMethod kMethods[] = {
    {"Kuepfmueller", 0, " Küpfmüller-Verfahren", CalcKuepfmueller, KuepfmuellerModel, nullptr,
     Button10Click, kKuepfmuellerFields, kKuepfmuellerRefusals},
    {"Strejc", 0, " Strejc-Verfahren ", CalcStrejc, StrejcModel, nullptr, Button11Click,
     kStrejcFields, kStrejcRefusals},
    {"PTn", 2, " P-Tn-Approximation ", CalcPTn, PTnModel, nullptr, Button15Click, kPTnFields,
     kPTnRefusals},
    {"PT2S", 3, " P-T2S-Approximation", CalcPT2S, PT2SModel, nullptr, PT2SButtonClick, kPT2SFields,
     kPT2SRefusals},
    {"TuTg", 1, " Tu/Tg-Verfahren ", CalcTuTg, TuTgModel, TuTgRefused, PT1T2TuTgButtonClick,
     kTuTgFields, kTuTgRefusals},
    {"Naslin", 1, " Naslin-Verfahren ", CalcNaslin, NaslinModel, nullptr, NaslinButtonClick,
     kNaslinFields, kNaslinRefusals},
    {"Ormanns", 1, " Ormanns-Verfahren ", CalcOrmanns, OrmannsModel, nullptr, OrmannsButtonClick,
     kOrmannsFields, kOrmannsRefusals},
    {"ThalLarsen", 4, " Verfahren nach Thal-Larsen ", CalcThalLarsen, ThalLarsenModel, nullptr,
     ThalLarsenButtonClick, kThalLarsenFields, kThalLarsenRefusals},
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
