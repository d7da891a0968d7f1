#include "window/VelmoraOptionsDlg.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "window/VelmoraLibrary.h"

namespace velmora {

TVelmoraOptionsDialog::TVelmoraOptionsDialog(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
  setWindowTitle("Optionen");
  auto* group = new QGroupBox("Optionen", this);
  EnableCB = new QCheckBox("Enable-Eingang aktiv", group);
  EnableCB->setObjectName("EnableCB");
  (new QVBoxLayout(group))->addWidget(EnableCB);

  OKBtn = new QPushButton("OK", this);
  OKBtn->setObjectName("OKBtn");
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton("Abbrechen", this);
  CancelBtn->setObjectName("CancelBtn");
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  CentreOnScreen(*this);
}

void TVelmoraOptionsDialog::SetEnableInput(bool enabled) {
  EnableCB->setChecked(enabled);
}
bool TVelmoraOptionsDialog::EnableInput() const {
  return EnableCB->isChecked();
}

}  // namespace velmora
