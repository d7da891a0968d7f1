#include "dialogs/OrbSaveSimFile.h"

#include "components/OrbConfig.h"
#include "components/OrbFileIO.h"
#include "components/OrbMessages.h"
#include "components/OrbString.h"
#include "dialogs/OrbFileDlg.h"
#include "dialogs/OrbProjInfoDlg.h"

namespace orb {

namespace {
constexpr int32_t kCurveFilesText = 1494;
}  // namespace

bool SaveSimFile(QWidget* owner, const TSingleList& time, const TSingleList& values, bool askName,
                 TProjectInfo& info, std::string& fileName) {
  if (askName) {
    {
      TOrbSaveDialog dialog(owner);
      dialog.SetFileName(fileName);
      dialog.SetFilter(LoadStringText(kCurveFilesText) + " (*.sim)|*.SIM");
      if (dialog.exec() != QDialog::Accepted) return false;
      fileName = SimFileName(dialog.FileName());
    }
    if (FamilySettings.AutoInfoSave) TProjectInfoDialog(owner, info).exec();
  }
  std::string error;
  if (WriteSimFile(fileName, time, values, info, error)) return true;
  MessageSink().ShowMessageBox(error, "Fehler", kMbIconStop);
  return false;
}

}  // namespace orb
