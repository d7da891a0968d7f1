// How a program of ours that makes its own Qt application finds a screen.
#pragma once

namespace orb {

// Chooses Qt's offscreen platform when no platform is chosen and there is no
// X11 or Wayland display to open; true when it did. Call it before the
// application object is made.
bool OffscreenWithoutDisplay();

}  // namespace orb
