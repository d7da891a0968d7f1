// The five curves of the curve menu, in menu order. Free of Qt, so the command
// line can write the same curves.
#pragma once

#include "state/VelmoraState.h"

namespace velmora {

inline constexpr int kCurveCount = 5;

struct TCurve {
  const char* Name;     // the menu item's name
  const char* Caption;  // the menu item's caption
  const orb::TSingleList& Time;
  const orb::TSingleList& Values;
};

// Item 0 "Eingangssignal original" ... 4 "Ausgangssignal Modell"; the item must
// lie in 0 .. kCurveCount - 1.
inline TCurve CurveMenuItem(const TBlockState& s, int item) {
  switch (item) {
    case 0:
      return {"Eingangssignaloriginal1", "Eingangssignal original", s.FRecTime, s.FRecInput};
    case 1:
      return {"Ausgangssignaloriginal1", "Ausgangssignal original", s.FRecTime, s.FRecOutput};
    case 2:
      return {"Eingangssignalnormiert1", "Eingangssignal normiert", s.FNormTime, s.FNormInput};
    case 3:
      return {"Ausgangssignalnormiert1", "Ausgangssignal normiert", s.FNormTime, s.FNormOutput};
    default:
      return {"AusgangssignalModell1", "Ausgangssignal Modell", s.FNormTime, s.FModelOutput};
  }
}

}  // namespace velmora
