#include "dialogs/OrbProjInfoDlg.h"

#include <QFontMetrics>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <QVBoxLayout>

namespace orb {

namespace {
QString Q(const std::string& text) {
  return QString::fromStdString(text);
}
}  // namespace

TProjectInfoDialog::TProjectInfoDialog(QWidget* owner, TProjectInfo& info)
    : QDialog(owner), info_(info) {
  setWindowTitle("Projekt-Information");
  auto* data = new QGroupBox("Projektdaten", this);
  auto* form = new QFormLayout(data);
  Edit1 = new QLineEdit(Q(info.ProjectName), data);
  Edit2 = new QLineEdit(Q(info.Author), data);
  Edit3 = new QLineEdit(Q(info.Department), data);
  form->addRow("&Projektbezeichnung:", Edit1);
  form->addRow("&Bearbeiter:", Edit2);
  form->addRow("&Abteilung:", Edit3);
  Edit1->setMinimumWidth(fontMetrics().averageCharWidth() * 40);

  auto* comments = new QGroupBox(" Kommentar (max. 5 Zeilen) ", this);
  auto* commentLayout = new QVBoxLayout(comments);
  Memo1 = new QPlainTextEdit(comments);
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1->setFixedHeight(fontMetrics().lineSpacing() * 6 + 2 * Memo1->frameWidth() + 8);
  QStringList lines;
  for (const std::string& comment : info.Comments) lines << Q(comment);
  Memo1->setPlainText(lines.join('\n'));
  Memo1->moveCursor(QTextCursor::Start);
  commentLayout->addWidget(Memo1);

  OKButton = new QPushButton("OK", this);
  OKButton->setDefault(true);
  CancelButton = new QPushButton("Abbrechen", this);
  connect(OKButton, &QPushButton::clicked, this, [this] {
    OKButtonClick();
    accept();
  });
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKButton);
  buttons->addWidget(CancelButton);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(data);
  layout->addWidget(comments);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);  // a fixed dialog frame
  adjustSize();
  if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

void TProjectInfoDialog::OKButtonClick() {
  const QStringList lines = Memo1->toPlainText().split('\n');
  for (int i = 0; i < static_cast<int>(info_.Comments.size()); ++i)
    info_.Comments[i] = i < lines.size() ? lines[i].toStdString() : std::string();
  info_.ProjectName = Edit1->text().toStdString();
  info_.Author = Edit2->text().toStdString();
  info_.Department = Edit3->text().toStdString();
}

}  // namespace orb
