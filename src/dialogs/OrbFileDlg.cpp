#include "dialogs/OrbFileDlg.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include "components/OrbMessages.h"

namespace orb {

namespace {
// The folder of the last file saved, for the next dialog of this library.
QString& LastFolder() {
  static QString folder;
  return folder;
}
}  // namespace

QStringList QtNameFilters(const std::string& familyFilter) {
  // A description ending in "(*.sim)": Qt reads the patterns from its last parentheses.
  static const QRegularExpression trailingPatterns(R"(\s*\(((?:\s*\*[^()\s]*)+)\s*\)\s*$)");
  const QStringList parts = QString::fromStdString(familyFilter).split('|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i];
    QStringList patterns;
    for (QRegularExpressionMatch m; (m = trailingPatterns.match(description)).hasMatch();) {
      patterns = m.captured(1).split(' ', Qt::SkipEmptyParts) + patterns;
      description.truncate(m.capturedStart());
    }
    for (const QString& pattern : parts[i + 1].split(';', Qt::SkipEmptyParts)) patterns << pattern;
    patterns.removeDuplicates();
    filters << description + " (" + patterns.join(' ') + ")";
  }
  return filters;
}

QString DocumentsFolder() {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return !documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath();
}

TOrbSaveDialog::TOrbSaveDialog(QWidget* owner) : QFileDialog(owner) {
  setAcceptMode(AcceptSave);
  setFileMode(AnyFile);
  // Qt's own dialog, so that the folder check below and the overwrite question
  // run on every platform.
  setOption(DontUseNativeDialog);
  setOption(DontConfirmOverwrite, false);
  setDefaultSuffix("SIM");
  setDirectory(LastFolder().isEmpty() || !QDir(LastFolder()).exists() ? DocumentsFolder()
                                                                      : LastFolder());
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
  if (result() == Accepted && !files.isEmpty()) LastFolder() = QFileInfo(files.first()).path();
}

}  // namespace orb
