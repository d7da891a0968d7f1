#include "dialogs/OrbFileDlg.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "components/OrbMessages.h"

namespace orb {

QStringList QtNameFilters(const std::string& familyFilter) {
  const QStringList parts = QString::fromStdString(familyFilter).split('|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
    filters << parts[i] + " (" + patterns.join(' ') + ")";
  }
  return filters;
}

TOrbSaveDialog::TOrbSaveDialog(QWidget* owner) : QFileDialog(owner) {
  setAcceptMode(AcceptSave);
  setFileMode(AnyFile);
  // Qt's own dialog, so that the folder check below and the overwrite question
  // run on every platform.
  setOption(DontUseNativeDialog);
  setOption(DontConfirmOverwrite, false);
  setDefaultSuffix("SIM");
}

void TOrbSaveDialog::SetFileName(const std::string& name) {
  const QString file = QString::fromStdString(name);
  if (!file.contains('*') && !file.contains('?')) selectFile(file);
}

void TOrbSaveDialog::SetFilter(const std::string& familyFilter) {
  setNameFilters(QtNameFilters(familyFilter));
}

std::string TOrbSaveDialog::FileName() const {
  const QStringList files = selectedFiles();
  return files.isEmpty() ? std::string() : QFile::encodeName(files.first()).toStdString();
}

void TOrbSaveDialog::accept() {
  const QStringList files = selectedFiles();
  if (!files.isEmpty()) {
    const QFileInfo file(files.first());
    if (!file.isDir() && !file.dir().exists()) {
      MessageSink().ShowMessageBox("Der Ordner \u201E" +
                                       QDir::toNativeSeparators(file.path()).toStdString() +
                                       "\u201C existiert nicht.\nÜberprüfen Sie den Pfad.",
                                   "Speichern unter", kMbIconWarning);
      return;
    }
  }
  QFileDialog::accept();
}

}  // namespace orb
