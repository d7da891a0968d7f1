#include "views/qt/VelmoraPrint.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>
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

bool PrintPage(const TPagePainter& paint, QPrinter& printer, std::string& error) {
  QPainter painter;
  if (!painter.begin(&printer)) {
    error = "Der Druck konnte nicht begonnen werden.";
    return false;
  }
  try {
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
}  // namespace

void PrintActivePage(TPlotViews& views, int pageIndex, const orb::TRect& box,
                     const QString& pdfDir) {
  static const char* const pages[] = {"Signale-original", "Signale-normiert", "Analyse",
                                      "Identifikation"};
  PrintActivePage(views.State(), pages[PaintBoxOfPage(pageIndex) - 1],
                  PlotOfPage(views, pageIndex, box), pdfDir);
}

void PrintActivePage(TBlockState& state, const QString& pageName, const TPagePainter& paint,
                     const QString& pdfDir) {
  const QPrinterInfo info = QPrinterInfo::defaultPrinter();
  std::string error;
  if (!info.isNull()) {
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setResolution(kPrintDpi);
    if (!PrintPage(paint, printer, error)) state.StatusText = error;
  } else {
    QDir().mkpath(pdfDir);
    const QString path = QDir(pdfDir).absoluteFilePath(PdfName(pageName));
    QPrinter printer(QPrinter::HighResolution);
    printer.setResolution(kPrintDpi);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    state.StatusText = PrintPage(paint, printer, error)
                           ? "Kein Drucker – gedruckt in " + path.toStdString()
                           : error;
  }
  state.Changed();
}

QString PdfFallbackDir() {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return documents.isEmpty() ? QDir::homePath() : documents;
}

}  // namespace velmora
