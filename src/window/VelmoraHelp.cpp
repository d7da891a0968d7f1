#include "window/VelmoraHelp.h"

#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace velmora {

// On top like the block window, which would otherwise cover it.
THelpWindow::THelpWindow(QWidget* parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint) {
  setObjectName("HelpWindow");
  setWindowTitle("Velmora – Hilfe");
  Browser = new QTextBrowser(this);
  Browser->setObjectName("HelpBrowser");
  Browser->setOpenExternalLinks(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Browser);
  resize(640, 560);
}

bool THelpWindow::ShowTopic(const QString& helpFile, const QString& topic) {
  const QFileInfo file(helpFile);
  if (!file.isFile() || !file.isReadable()) {
    Browser->clear();
    Browser->setHtml(QString("<h2>Hilfe nicht verfügbar</h2>"
                             "<p>Die Hilfedatei <b>%1</b> wurde nicht gefunden.</p>"
                             "<p>Sie gehört in denselben Ordner wie die Velmora-Bibliothek.</p>")
                         .arg(helpFile.toHtmlEscaped()));
    return false;
  }
  QUrl url = QUrl::fromLocalFile(file.absoluteFilePath());
  url.setFragment(topic);
  Browser->setSource(url);
  return true;
}

}  // namespace velmora
