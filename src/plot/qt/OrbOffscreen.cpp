#include "plot/qt/OrbOffscreen.h"

#include <cstdlib>

namespace orb {

bool OffscreenWithoutDisplay() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if ((platform && *platform) || std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"))
    return false;
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  return true;
}

}  // namespace orb
