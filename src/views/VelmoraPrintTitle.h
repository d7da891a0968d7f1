// The title lines of a printout, so a sheet says what it shows: the page, where
// the recording came from and when it was printed; on "Identifikation" also
// the fields of the methods on the shown sub-page.
#pragma once

#include <string>
#include <vector>

#include "state/VelmoraState.h"

namespace velmora {

// The sub-page of "Identifikation" a printout lists the methods of; none on
// the other pages.
inline constexpr int kNoMethodPage = -1;

// "Velmora – PAGE – SOURCE – DATE", then one line per method of methodPage:
// its caption and each field as "label value". SOURCE is the file a recording
// was loaded from, else "Simulationslauf".
std::vector<std::string> PrintTitleLines(TBlockState& state, const std::string& page,
                                         const std::string& date, int methodPage);

}  // namespace velmora
