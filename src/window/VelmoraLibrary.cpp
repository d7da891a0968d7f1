#include "window/VelmoraLibrary.h"

#include <dlfcn.h>

#include <QDialog>
#include <QFileInfo>
#include <QScreen>

namespace velmora {

QString LibraryVersion() {
  return QStringLiteral(VELMORA_VERSION);
}

QString LibraryDirectory() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(&LibraryDirectory), &info) == 0 || !info.dli_fname)
    return QString();
  return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

QString HelpFilePath() {
  return LibraryDirectory() + "/Velmora.html";
}

void CentreOnScreen(QDialog& dialog) {
  dialog.adjustSize();
  const QWidget* owner = dialog.parentWidget();
  const QScreen* screen = owner ? owner->screen() : dialog.screen();
  if (!screen) return;
  QRect frame = dialog.frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  dialog.move(frame.topLeft());
}

}  // namespace velmora
