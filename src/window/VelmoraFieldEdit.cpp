#include "window/VelmoraFieldEdit.h"

namespace velmora {

TFieldEdit::TFieldEdit(orb::TNumericEdit& field, QWidget* parent)
    : QLineEdit(parent), field_(field) {
  setReadOnly(field.ReadOnly);
  setEnabled(field.Enabled);
  setAlignment(Qt::AlignRight);
  ShowFieldText();
  field_.OnTextShown = [this] { ShowFieldText(); };
  connect(this, &QLineEdit::textEdited, this,
          [this](const QString& text) { field_.SetText(text.toStdString()); });
}

TFieldEdit::~TFieldEdit() {
  field_.OnTextShown = nullptr;
}

void TFieldEdit::ShowFieldText() {
  const QString text = QString::fromStdString(field_.Text());
  if (text != this->text()) setText(text);
}

void TFieldEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  if (isReadOnly()) return;
  const int code = field_.DoExit();
  if (code > 0) orb::ShowInputError(code);
}

}  // namespace velmora
