#include "components/OrbProjInfo.h"

#include <stdexcept>

#include "components/OrbConfig.h"

namespace orb {

TProjectInfo::TProjectInfo()
    : Author(FamilySettings.DefaultUser), Department(FamilySettings.DefaultDepartment) {}

const std::string& TProjectInfo::Line(int number) const {
  if (number >= 1 && number <= 5) return Comments[number - 1];
  switch (number) {
    case 6:
      return ProjectName;
    case 7:
      return Author;
    case 8:
      return Department;
    default:
      throw std::out_of_range("TProjectInfo::Line");
  }
}

}  // namespace orb
