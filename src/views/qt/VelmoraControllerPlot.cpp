#include "views/qt/VelmoraControllerPlot.h"

#include "plot/qt/OrbQtCanvas.h"
#include "views/VelmoraControllerView.h"
#include "views/qt/VelmoraViewsQt.h"

namespace velmora {

QImage RenderControllerPlot(std::span<const TControllerRow> rows, std::span<const int> selected,
                            QSize size) {
  QImage image(size, QImage::Format_RGB32);
  {
    orb::TQtCanvas canvas(image);
    PaintControllerPlot(canvas, ClientRect(size), LoopCurves(rows, selected));
  }  // the painter ends before the image is handed on
  return image;
}

}  // namespace velmora
