#include "views/qt/VelmoraPrint.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <algorithm>
#include <exception>

#include "plot/qt/OrbQtCanvas.h"

namespace velmora {

namespace {
TPagePainter PlotOfPage(TPlotViews& views, int pageIndex, const orb::TRect& box) {
  return [&views, pageIndex, box](orb::TCanvas& canvas) {
    views.PrintPaint(PaintBoxOfPage(pageIndex), canvas, box, true);
  };
}
}  // namespace

bool PrintPage(TPlotViews& views, int pageIndex, const orb::TRect& box, QPrinter& printer,
               std::string& error) {
  return PrintPage(PlotOfPage(views, pageIndex, box), printer, error);
}

namespace {

// Draws the title lines at the top of the page in a 9-point face; their height
// in device pixels.
int DrawTitle(QPainter& painter, const std::vector<std::string>& title) {
  if (title.empty()) return 0;
  QFont face("Liberation Sans");
  face.setPointSizeF(9);
  painter.save();
  painter.setFont(face);
  painter.setPen(Qt::black);
  const QFontMetrics metrics(face, painter.device());
  const int line = metrics.lineSpacing();
  const int width = painter.device()->width();
  int y = line / 2;
  for (const std::string& text : title) {
    painter.drawText(
        QRect(line, y, width - 2 * line, line), Qt::AlignLeft | Qt::AlignVCenter,
        metrics.elidedText(QString::fromStdString(text), Qt::ElideRight, width - 2 * line));
    y += line;
  }
  painter.restore();
  return y + line / 2;
}

// Moves the plot below the title, shrunk where its height would not fit: a
// portrait page's plot has the proportions of the page turned, a landscape
// page's its full height.
void BelowTitle(QPainter& painter, int titleHeight) {
  if (titleHeight == 0) return;
  const double width = painter.device()->width(), height = painter.device()->height();
  const double plot = std::min(height, width * width / height);
  const double scale = std::min(1.0, (height - titleHeight) / plot);
  painter.translate(0, titleHeight);
  painter.scale(scale, scale);
}

}  // namespace

bool PrintPage(const TPagePainter& paint, QPrinter& printer, std::string& error,
               const std::vector<std::string>& title) {
  QPainter painter;
  if (!painter.begin(&printer)) {
    error = "Der Druck konnte nicht begonnen werden.";
    return false;
  }
  try {
    BelowTitle(painter, DrawTitle(painter, title));
    orb::TQtCanvas canvas(painter);
    paint(canvas);
  } catch (const std::exception& e) {
    // The job is not left open: a printer drops it, a file of a part of a page
    // is removed.
    const QString file = printer.outputFileName();  // the engine may forget it on abort
    printer.abort();
    painter.end();
    if (!file.isEmpty()) QFile::remove(file);
    error = std::string("Der Druck wurde abgebrochen: ") + e.what();
    return false;
  }
  return painter.end();
}

namespace {
// The pens' pixel widths and the model curve's 10-pixel dashes stay visible
// on paper at this resolution; at a printer's full one they thin to hairlines.
constexpr int kPrintDpi = 150;

QString PdfName(const QString& page) {
  return QString("Velmora-Druck-%1-%2.pdf")
      .arg(page, QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss"));
}

void Print(TBlockState& state, const QString& pageName, const TPagePainter& paint,
           const QString& pdfDir, int methodPage) {
  const std::vector<std::string> title = PrintTitleLines(
      state, pageName.toStdString(),
      QDateTime::currentDateTime().toString("dd.MM.yyyy HH:mm").toStdString(), methodPage);
  const QPrinterInfo info = QPrinterInfo::defaultPrinter();
  std::string error;
  if (!info.isNull()) {
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setResolution(kPrintDpi);
    if (!PrintPage(paint, printer, error, title)) state.StatusText = error;
  } else {
    QDir().mkpath(pdfDir);
    QString fileName = pageName;
    const QString path = QDir(pdfDir).absoluteFilePath(PdfName(fileName.replace(' ', '-')));
    QPrinter printer(QPrinter::HighResolution);
    printer.setResolution(kPrintDpi);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    state.StatusText = PrintPage(paint, printer, error, title)
                           ? "Kein Drucker – gedruckt in " + path.toStdString()
                           : error;
  }
  state.Changed();
}

}  // namespace

void PrintActivePage(TPlotViews& views, int pageIndex, const orb::TRect& box, const QString& pdfDir,
                     int methodPage) {
  static const char* const pages[] = {"Signale original", "Signale normiert", "Analyse",
                                      "Identifikation"};
  const int paintBox = PaintBoxOfPage(pageIndex);
  Print(views.State(), pages[paintBox - 1], PlotOfPage(views, pageIndex, box), pdfDir,
        paintBox == 4 ? methodPage : kNoMethodPage);
}

void PrintActivePage(TBlockState& state, const QString& pageName, const TPagePainter& paint,
                     const QString& pdfDir) {
  Print(state, pageName, paint, pdfDir, kNoMethodPage);
}

QString PdfFallbackDir() {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return documents.isEmpty() ? QDir::homePath() : documents;
}

}  // namespace velmora
