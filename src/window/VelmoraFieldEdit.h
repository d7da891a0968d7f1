// The widget that shows one numeric field of the block state.
#pragma once

#include <QLineEdit>

#include "components/orbcomps.h"

namespace velmora {

// Shows the field's text and hands every edit back to the field; the field's
// own rules decide what the text means.
class TFieldEdit : public QLineEdit {
 public:
  TFieldEdit(orb::TNumericEdit& field, QWidget* parent);
  ~TFieldEdit() override;

  orb::TNumericEdit& Field() const { return field_; }

 protected:
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void ShowFieldText();
  orb::TNumericEdit& field_;
};

}  // namespace velmora
