#include "components/OrbConfig.h"

namespace orb {

TFamilySettings FamilySettings;

}  // namespace orb
