#include "HostWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QPushButton>
#include <QScreen>

namespace velmora::host {

THostWindow::THostWindow(const QString& scenario) : FStatus(new QLabel) {
  setWindowTitle(QStringLiteral("Velmora-Host"));
  auto* layout = new QGridLayout(this);
  auto* description = new QLabel(scenario);
  description->setWordWrap(true);
  layout->addWidget(description, 0, 0, 1, 2);
  const auto add = [&](const QString& caption, int row, int column, auto action) {
    auto* button = new QPushButton(caption);
    connect(button, &QPushButton::clicked, this, action);
    layout->addWidget(button, row, column);
  };
  add(QStringLiteral("Simulieren"), 1, 0, [this] { Simulate(); });
  add(QStringLiteral("Block zeigen"), 2, 0, [this] {
    if (FSession) FSession->Show();
  });
  add(QStringLiteral("Block verbergen"), 2, 1, [this] {
    if (FSession) FSession->Hide();
  });
  add(QStringLiteral("System speichern..."), 3, 0, [this] { SaveSystem(); });
  add(QStringLiteral("System laden..."), 3, 1, [this] { LoadSystem(); });
  add(QStringLiteral("Beenden"), 1, 1, [this] { close(); });
  FStatus->setWordWrap(true);
  layout->addWidget(FStatus, 4, 0, 1, 2);
  setMinimumWidth(340);
}

QPoint PlaceBeside(const QRect& other, const QSize& own, const QRect& screen) {
  constexpr int gap = 8;
  const QRect candidates[] = {
      {QPoint(other.right() + 1 + gap, other.top()), own},
      {QPoint(other.left() - gap - own.width(), other.top()), own},
      {QPoint(other.left(), other.bottom() + 1 + gap), own},
  };
  for (const QRect& place : candidates)
    if (screen.contains(place)) return place.topLeft();
  return screen.topLeft();
}

void THostWindow::ShowMessage(const QString& text) {
  FStatus->setText(text);
  const int needed = heightForWidth(width());
  if (needed > height()) resize(width(), needed);
}

void THostWindow::MoveBesideOtherWindows() {
  QRect others;
  for (const QWidget* widget : QApplication::topLevelWidgets())
    if (widget != this && widget->isVisible() && !widget->isMinimized() &&
        widget->windowType() == Qt::Window)
      others |= widget->frameGeometry();
  if (others.isNull() || !screen()) return;
  const QPoint place = PlaceBeside(others, frameGeometry().size(), screen()->availableGeometry());
  move(place);  // a top-level window moves by its frame
}

void THostWindow::Simulate() {
  if (!FSession) return;
  const std::uint64_t steps = FSession->Run();
  FSession->Show();
  ShowMessage(QStringLiteral("%1 Schritte gerechnet.").arg(steps));
}

// Closing the host ends the program. quit() would first ask every window to
// close and give up at the block window, whose close only minimises it.
void THostWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  QCoreApplication::exit(0);
}

void THostWindow::SaveSystem() {
  const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("System speichern"));
  if (FSession && !path.isEmpty()) Report(FSession->Save(QFile::encodeName(path).toStdString()));
}

void THostWindow::LoadSystem() {
  const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("System laden"));
  if (FSession && !path.isEmpty()) Report(FSession->Load(QFile::encodeName(path).toStdString()));
}

void THostWindow::Report(const TSystemFileResult& result) {
  ShowMessage(QString::fromStdString(result.Message));
}

}  // namespace velmora::host
