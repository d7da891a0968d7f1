// The info dialog: the block's name, picture, version and the maker's lines.
#pragma once

#include <QDialog>

class QLabel;

namespace velmora {

class TVelmoraInfoDialog : public QDialog {
 public:
  explicit TVelmoraInfoDialog(QWidget* owner);

  QLabel* ModuleLabel;
  QLabel* Image1;
  QLabel* VersionLabel;
};

}  // namespace velmora
