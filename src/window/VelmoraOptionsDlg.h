// The options dialog: whether the enable input gates recording. It only
// returns the choice; the window takes it over on OK.
#pragma once

#include <QDialog>

class QCheckBox;
class QPushButton;

namespace velmora {

class TVelmoraOptionsDialog : public QDialog {
 public:
  explicit TVelmoraOptionsDialog(QWidget* owner);

  void SetEnableInput(bool enabled);
  bool EnableInput() const;

  QCheckBox* EnableCB;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
};

}  // namespace velmora
