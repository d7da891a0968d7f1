// Saving a curve as a curve file, with the save dialog and the project dialog.
#pragma once

#include <string>

#include "components/OrbList.h"
#include "components/OrbProjInfo.h"

class QWidget;

namespace orb {

// With askName, the save dialog starts at fileName and hands the choice back
// in it; a cancelled dialog writes nothing. Then, when AutoInfoSave of the
// family settings is set, the project dialog edits info; saving goes on however
// it ends. A file that cannot be written is reported in a message box. True
// when the file was written.
bool SaveSimFile(QWidget* owner, const TSingleList& time, const TSingleList& values, bool askName,
                 TProjectInfo& info, std::string& fileName);

}  // namespace orb
