// How the block's windows meet the desktop they are shown on: the host's window
// as their transient parent, windows kept on the screen, and Qt's own texts
// (file dialogs, standard buttons) in German.
#pragma once

#include <cstdint>

class QWidget;

namespace velmora {

// Makes `window` a transient child of the host's window (a native window id, 0
// for none): a window manager keeps it with the host's and above it. Ignored
// where the platform has no such windows.
void SetHostWindow(QWidget& window, uint32_t hostWindow);

// Before `window` minimises itself: a window manager would iconify the host's
// window with it while it is the host's transient child. Its next show makes
// it one again.
void LeaveHostWindowForMinimising(QWidget& window);

// Shrinks `window` to the available area of its screen where it is larger and
// moves it inside that area; a window not placed yet goes to its centre.
void KeepOnScreen(QWidget& window);

// Loads Qt's German translation into the application once.
void InstallGermanQtTexts();

}  // namespace velmora
