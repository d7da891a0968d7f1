#include "views/qt/VelmoraControllerPlot.h"

#include <QDir>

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

bool WriteControllerPlot(std::span<const TControllerRow> rows, std::span<const int> selected,
                         const std::string& dir, std::string& error) {
  const QString path = QDir(QString::fromStdString(dir)).filePath("Regler.png");
  if (RenderControllerPlot(rows, selected, kPlotImageSize).save(path, "PNG")) return true;
  error = "Die Datei " + path.toStdString() + " kann nicht geschrieben werden.";
  return false;
}

}  // namespace velmora
