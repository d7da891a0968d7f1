// The family's German message texts by number.
#include <algorithm>
#include <iterator>

#include "strings/DezoruzodText.h"

namespace {

struct TText {
  int32_t Id;
  const char* Text;
};

// Sorted by number.
constexpr TText kTexts[] = {
    {1002, "Fehler"},
    {1011, "Zulässiger Wertebereich"},
    {1189,
     "Das Modell kann nicht simuliert werden: seine Totzeit ist länger als 200 "
     "Simulationsschritte."},
    {1316, "von: "},
    {1317, "bis: "},
    {1494, "Kurvendateien (*.sim)"},
    {1551, "keine Einschränkungen"},
    {1552, "(Wert 0 nicht erlaubt)"},
    {1553, "Falsches Zahlenformat"},
    {1554, "Zahlenwert zu groß"},
    {1555, "Zahlenwert zu klein"},
    {1556, "Zahlenwert 0 nicht erlaubt"},
    {1601,
     "Parameter konnten nicht ermittelt werden: Das Tu/Tg-Verfahren ist nur für Strecken mit "
     "Ausgleich anwendbar."},
    {1602,
     "Parameter konnten nicht ermittelt werden: Kein Überschwingen gefunden. Die Sprungantwort "
     "muss mindestens zweimal über ihren Endwert schwingen."},
    {1603,
     "Das Modell lässt sich für eine Strecke ohne Ausgleich nicht berechnen. Setzen Sie unter "
     "„Analyse“ das Häkchen „I-Anteil herausziehen“ und ermitteln Sie den Streckentyp erneut."},
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const char* DezoruzodText(int32_t id) {
  const auto* it = std::lower_bound(std::begin(kTexts), std::end(kTexts), id,
                                    [](const TText& t, int32_t n) { return t.Id < n; });
  return it != std::end(kTexts) && it->Id == id ? it->Text : nullptr;
}
