#include "components/OrbFamily.h"

#include "components/OrbConfig.h"
#include "components/OrbString.h"

namespace orb {

void InitFamilyModules() {
  LoadFamilySettings();
  LoadStringLibrary();
}

void DoneFamilyModules() {
  FreeStringLibrary();
  FamilySettings = TFamilySettings();
}

}  // namespace orb
