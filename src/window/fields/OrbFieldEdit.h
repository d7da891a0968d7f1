// The Qt widget of a numeric field: a line edit bound to a TNumericEdit.
//
// The field holds text and value; the widget shows the field's text and hands
// every edit back, so both always show the same text. It adds what the field
// does on screen: the key filter with its beep, the exit check that keeps the
// focus until the text is valid and reports the error once the focus is back,
// and the right-click range information (popup menu of real fields).
#pragma once

#include <QLineEdit>
#include <memory>

#include "components/orbcomps.h"

class QMenu;

namespace orb {

class TFieldEdit : public QLineEdit {
  Q_OBJECT

 public:
  TFieldEdit(TNumericEdit& field, QWidget* parent = nullptr);
  ~TFieldEdit() override;

  TNumericEdit& Field() const { return field_; }
  // Takes text, ReadOnly and Enabled from the field.
  void SyncFromField();
  // Whether a right click offers the range information (Tag >= 0, not read-only).
  bool OffersRangeInfo() const;
  // The popup menu a right click opens, built afresh; null for fields without one.
  std::unique_ptr<QMenu> BuildPopupMenu();
  // The unit shown at the right end of the field, after its number; the field
  // widens by its width.
  void SetUnit(const QString& unit);
  const QString& Unit() const { return unit_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void ShowFieldText();
  int UnitRoom() const;
  void TakeWidgetText(const QString& text);

  TNumericEdit& field_;
  bool syncing_ = false;
  QString unit_;
};

}  // namespace orb
