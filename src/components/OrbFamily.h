// Start and end of the family modules, once per loaded library: the block
// library calls InitFamilyModules when it is loaded and DoneFamilyModules when
// it is unloaded.
//
// Start reads the family settings and loads the string library by its bare
// name. Numbers are always formatted and parsed with "." (see OrbUtils).
#pragma once

namespace orb {

void InitFamilyModules();
// Frees the string library and releases the settings' texts.
void DoneFamilyModules();

}  // namespace orb
