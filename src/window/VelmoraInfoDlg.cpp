#include "window/VelmoraInfoDlg.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "window/VelmoraImages.h"
#include "window/VelmoraLibrary.h"

namespace velmora {

namespace {
QLabel* NamedLabel(const char* name, const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  return label;
}
}  // namespace

TVelmoraInfoDialog::TVelmoraInfoDialog(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                         Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint) {
  setWindowTitle("Info");
  auto* panel = new QFrame(this);
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel->setLineWidth(2);

  ModuleLabel = NamedLabel("ModuleLabel", "Velmora", panel);
  QFont bold = ModuleLabel->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.4);
  ModuleLabel->setFont(bold);
  ModuleLabel->setAlignment(Qt::AlignCenter);
  ModuleLabel->setWordWrap(true);
  Image1 = NamedLabel("Image1", QString(), panel);
  Image1->setPixmap(BlockPicture());
  Image1->setFixedSize(32, 32);
  VersionLabel = NamedLabel("VersionLabel", LibraryVersion(), panel);

  auto* grid = new QGridLayout(panel);
  grid->addWidget(Image1, 0, 0, 2, 1, Qt::AlignTop);
  grid->addWidget(ModuleLabel, 0, 1, 1, 2);
  grid->addWidget(new QLabel("Streckenidentifikation aus der Sprungantwort", panel), 1, 1, 1, 2);
  grid->addWidget(new QLabel("Version:", panel), 2, 1);
  grid->addWidget(VersionLabel, 2, 2);
  grid->addWidget(new QLabel("Ein Block der Orbis-6-Familie von Brakwater.\n"
                             "Fragen und Anregungen bitte an den Orbis-Support.",
                             panel),
                  3, 1, 1, 2);
  grid->setColumnStretch(2, 1);

  auto* ok = new QPushButton("OK", this);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(panel);
  layout->addWidget(ok, 0, Qt::AlignHCenter);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  CentreOnScreen(*this);
}

}  // namespace velmora
