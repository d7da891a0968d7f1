// The project description written at the head of every curve file of the family.
#pragma once

#include <array>
#include <string>

namespace orb {

class TProjectInfo {
 public:
  // Every string empty, then author and department from the family settings.
  TProjectInfo();

  std::array<std::string, 5> Comments;
  std::string ProjectName;
  std::string Author;
  std::string Department;

  // String 1 to 8 as a curve file numbers them: comments 1 to 5, project name,
  // author, department.
  const std::string& Line(int number) const;
};

}  // namespace orb
