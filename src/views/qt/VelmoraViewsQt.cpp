#include "views/qt/VelmoraViewsQt.h"

#include <QDir>
#include <QGuiApplication>

#include "plot/qt/OrbQtCanvas.h"

namespace velmora {

orb::TRect ClientRect(QSize size) {
  return {0, 0, size.width(), size.height()};
}

QImage RenderPlot(TPlotViews& views, int paintBox, QSize size) {
  QImage image(size, QImage::Format_RGB32);
  {
    orb::TQtCanvas canvas(image);
    views.PrintPaint(paintBox, canvas, ClientRect(size), false);
  }  // the painter ends before the image is handed on
  return image;
}

bool WritePlots(TBlockState& state, const std::string& dir, std::string& error) {
  if (QGuiApplication::instance() == nullptr) {
    error = "Für die Bilder der Plots fehlt die QGuiApplication.";
    return false;
  }
  const QString folder = QString::fromStdString(dir);
  if (!QDir().mkpath(folder)) {
    error = "Der Ordner " + dir + " kann nicht angelegt werden.";
    return false;
  }
  TPlotViews views(state);
  for (int n = 1; n <= 4; ++n) {
    const QString path = QDir(folder).filePath(QString("PaintBox%1.png").arg(n));
    if (!RenderPlot(views, n, kPlotImageSize).save(path, "PNG")) {
      error = "Die Datei " + path.toStdString() + " kann nicht geschrieben werden.";
      return false;
    }
  }
  return true;
}

QImage RenderComparePlot(TBlockState& state, const std::vector<TCompareRow>& rows, QSize size) {
  QImage image(size, QImage::Format_RGB32);
  {
    orb::TQtCanvas canvas(image);
    TCompareView view(state);
    view.Paint(canvas, ClientRect(size), rows, rows.empty() ? -1 : 0);
  }
  return image;
}

}  // namespace velmora
