#include "window/fields/OrbFieldEdit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "components/OrbMessages.h"

namespace orb {

namespace {
// Editing shortcuts of the platform pass the key filter: they type no character.
bool IsEditingShortcut(QKeyEvent* event) {
  for (auto key : {QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste,
                   QKeySequence::SelectAll, QKeySequence::Undo, QKeySequence::Redo}) {
    if (event->matches(key)) return true;
  }
  return false;
}
}  // namespace

TFieldEdit::TFieldEdit(TNumericEdit& field, QWidget* parent) : QLineEdit(parent), field_(field) {
  // The field's own menu replaces the line edit's; fields without one show none.
  setContextMenuPolicy(Qt::PreventContextMenu);
  field_.OnTextShown = [this] { ShowFieldText(); };
  connect(this, &QLineEdit::textChanged, this, &TFieldEdit::TakeWidgetText);
  SyncFromField();
}

TFieldEdit::~TFieldEdit() {
  field_.OnTextShown = nullptr;
}

void TFieldEdit::SyncFromField() {
  ShowFieldText();
  setReadOnly(field_.ReadOnly);
  setEnabled(field_.Enabled);
}

void TFieldEdit::ShowFieldText() {
  const QString text = QString::fromStdString(field_.Text());
  if (text == this->text()) return;
  syncing_ = true;
  setText(text);
  syncing_ = false;
}

void TFieldEdit::TakeWidgetText(const QString& text) {
  if (!syncing_) field_.SetText(text.toStdString());
}

void TFieldEdit::keyPressEvent(QKeyEvent* event) {
  const QString typed = event->text();
  if (typed.isEmpty() || IsEditingShortcut(event)) {  // navigation, deletion, shortcuts
    QLineEdit::keyPressEvent(event);
    return;
  }
  const bool valid = typed.size() == 1 && typed[0].unicode() < 128 &&
                     field_.IsValidChar(static_cast<char>(typed[0].unicode()));
  if (valid) {
    QLineEdit::keyPressEvent(event);
  } else {
    event->accept();
    MessageSink().Beep();
  }
}

void TFieldEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // A popup or another window taking the focus is no leaving of the field.
  if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
    return;
  const int code = field_.DoExit();
  if (code <= kTextValid) return;
  // Reported once the focus is back, as the message queue reaches it.
  QMetaObject::invokeMethod(
      this, [code] { ShowInputError(code); }, Qt::QueuedConnection);
  setFocus(Qt::OtherFocusReason);
}

bool TFieldEdit::OffersRangeInfo() const {
  return !field_.ReadOnly && field_.Tag >= 0;
}

std::unique_ptr<QMenu> TFieldEdit::BuildPopupMenu() {
  if (!OffersRangeInfo() || !dynamic_cast<TRealEdit*>(&field_)) return nullptr;
  auto menu = std::make_unique<QMenu>(this);
  menu->addAction(QStringLiteral("Wertebereich..."), this, [this] { field_.ShowRangeInfo(); });
  menu->addAction(QStringLiteral("Kopieren"), this, &QLineEdit::copy);
  menu->addAction(QStringLiteral("Einfügen"), this, &QLineEdit::paste);
  return menu;
}

void TFieldEdit::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::RightButton) {
    QLineEdit::mousePressEvent(event);
    return;
  }
  if (!OffersRangeInfo()) return;
  if (std::unique_ptr<QMenu> menu = BuildPopupMenu()) {
    menu->exec(event->globalPosition().toPoint());
  } else {
    field_.ShowRangeInfo();
  }
}

// A unit takes the room of a sign and two digits, which the widest text of a
// time (never negative, rarely of a three-digit exponent) leaves free; a
// longer unit widens a field of fixed width by the rest.
int TFieldEdit::UnitRoom() const {
  if (unit_.isEmpty()) return 0;
  return std::max(
      0, fontMetrics().horizontalAdvance(unit_) + 4 - fontMetrics().horizontalAdvance("-00"));
}

void TFieldEdit::SetUnit(const QString& unit) {
  if (unit == unit_) return;
  const int old = UnitRoom();
  unit_ = unit;
  setTextMargins(0, 0, unit_.isEmpty() ? 0 : fontMetrics().horizontalAdvance(unit_) + 4, 0);
  if (minimumWidth() == maximumWidth()) setFixedWidth(width() - old + UnitRoom());
  update();
}

void TFieldEdit::paintEvent(QPaintEvent* event) {
  QLineEdit::paintEvent(event);
  if (unit_.isEmpty()) return;
  QPainter painter(this);
  painter.setPen(QColor(0x60, 0x60, 0x60));
  painter.drawText(contentsRect().adjusted(0, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter, unit_);
}

}  // namespace orb
