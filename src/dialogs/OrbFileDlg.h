// The family's save dialog for curve files.
#pragma once

#include <QFileDialog>
#include <QStringList>
#include <string>

namespace orb {

// A family filter "Beschreibung|*.a;*.b|..." as Qt's name filters
// ("Beschreibung (*.a *.b)", ...). Patterns the description already names in
// parentheses are listed once.
QStringList QtNameFilters(const std::string& familyFilter);

// The user's documents folder, or the home folder where there is none.
QString DocumentsFolder();

// A save dialog that asks before overwriting a file, refuses a folder that does
// not exist and completes a name typed without an extension with ".SIM". It
// opens in the folder last saved to, at first in the documents folder.
class TOrbSaveDialog : public QFileDialog {
 public:
  explicit TOrbSaveDialog(QWidget* owner);

  // A name with wildcards (such as "*.SIM") only says what to list.
  void SetFileName(const std::string& name);
  void SetFilter(const std::string& familyFilter);
  // The chosen file in the file system's encoding.
  std::string FileName() const;

  void accept() override;
};

}  // namespace orb
