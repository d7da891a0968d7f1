// What the block window's widgets look like beyond their layout: the colours
// of the cursor and marker fields, and group boxes that keep their fields
// beside their labels however wide the window is.
#pragma once

class QWidget;

namespace velmora {

// Cursor 1 and marker 1 fields in navy, cursor 2 and marker 2 fields in green:
// the colours of their lines in the plots.
void ColourCursorFields(QWidget& form);

// Every group box under `form` keeps the width its fields need; the room
// beyond goes to the stretch beside it.
void KeepGroupsAtTheirWidth(QWidget& form);

}  // namespace velmora
