// The curve menu of the block window: saves one curve as a curve file.
#pragma once

#include "state/VelmoraState.h"

class QWidget;

namespace velmora {

// The click on item 0 .. 4 of the curve menu (see CurveMenuItem): without a
// recording the message "Es liegen keine Daten vor.", else the save dialog,
// the project dialog with the information of the last save and the file.
// Other items do nothing.
void Eingangssignaloriginal1Click(TBlockState& state, int item, QWidget* owner);

}  // namespace velmora
