#include "dialogs/VelmoraCurveExport.h"

#include "components/OrbMessages.h"
#include "dialogs/OrbSaveSimFile.h"
#include "state/VelmoraCurves.h"

namespace velmora {

void Eingangssignaloriginal1Click(TBlockState& state, int item, QWidget* owner) {
  if (item < 0 || item >= kCurveCount) return;
  if (state.FRecTime.Count() == 0) {
    orb::MessageSink().ShowMessageBox("Es liegen keine Daten vor.", "Fehler", orb::kMbIconStop);
    return;
  }
  std::string fileName = "*.SIM";
  const TCurve curve = CurveMenuItem(state, item);
  orb::SaveSimFile(owner, curve.Time, curve.Values, true, state.ProjectInfo, fileName);
}

}  // namespace velmora
