// Where this library lives, what version it is, and small helpers its dialogs share.
#pragma once

#include <QString>

class QDialog;

namespace velmora {

// The version of this library, e.g. "6.1.1.20".
QString LibraryVersion();
// The folder of the file this code was loaded from (the block library, or the
// program it is linked into).
QString LibraryDirectory();
// The user guide beside the library, and the anchor the help opens at.
QString HelpFilePath();
inline constexpr const char* kHelpIndexTopic = "HAUPT_INDEX";

// Centres a dialog on the screen of its owner.
void CentreOnScreen(QDialog& dialog);

}  // namespace velmora
