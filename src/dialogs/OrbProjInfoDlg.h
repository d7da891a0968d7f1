// The dialog that edits a project description before a curve is saved.
#pragma once

#include <QDialog>

#include "components/OrbProjInfo.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace orb {

class TProjectInfoDialog : public QDialog {
 public:
  // Shows the description; only OKButtonClick writes back into it.
  TProjectInfoDialog(QWidget* owner, TProjectInfo& info);

  // Lines 1 to 5 of the memo into the comments (missing lines empty, further
  // lines dropped), the three edits into project name, author and department.
  void OKButtonClick();

  QLineEdit* Edit1;  // project name
  QLineEdit* Edit2;  // author
  QLineEdit* Edit3;  // department
  QPlainTextEdit* Memo1;
  QPushButton* OKButton;
  QPushButton* CancelButton;

 private:
  TProjectInfo& info_;
};

}  // namespace orb
