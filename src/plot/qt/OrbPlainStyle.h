// The widget style our windows paint in.
#pragma once

class QWidget;

namespace orb {

// Qt's default style on Linux draws its frames with translucent lines, and
// the raster engine blends long translucent spans on its thread pool. Qt's
// "Windows" style draws opaque lines only, so a window painted in it starts
// no thread.

// Gives an application of our own that style. Call it once the application
// object exists.
void UsePlainStyle();

// Paints WINDOW, every widget below it and every dialog it owns in that
// style, whatever style the host gave its application. Widgets take it when
// they are first polished.
void PaintPlain(QWidget& window);

}  // namespace orb
