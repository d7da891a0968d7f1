// Printing the plot of the active page: one page of one job on the default
// printer with its current settings, without a dialog; with no printer
// configured the page goes into a PDF file.
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "plot/OrbCanvas.h"
#include "views/VelmoraPrintTitle.h"
#include "views/VelmoraViews.h"

class QPrinter;

namespace velmora {

// Draws the plot of the page (PageControl1's index) as one page on the printer.
// box is the printed paint box's client rectangle. A failure while drawing
// aborts the job; false and the reason when nothing was printed.
bool PrintPage(TPlotViews& views, int pageIndex, const orb::TRect& box, QPrinter& printer,
               std::string& error);

// Draws a page's plot onto the printer's canvas.
using TPagePainter = std::function<void(orb::TCanvas& canvas)>;

// The same for a plot of a page beyond the four above. With title lines they
// head the page, and the plot, in its proportions, takes the room below.
bool PrintPage(const TPagePainter& paint, QPrinter& printer, std::string& error,
               const std::vector<std::string>& title = {});

// ToolButton10Click: prints on the default printer, or into a new PDF file in
// pdfDir (made when missing) when none is configured, named after the page and
// the time. The status text tells where a PDF went or why the print failed.
// The sheet is headed by its title lines, with the fields of the methods of
// methodPage on "Identifikation".
void PrintActivePage(TPlotViews& views, int pageIndex, const orb::TRect& box, const QString& pdfDir,
                     int methodPage = kNoMethodPage);

// The same for a page beyond the four; pageName heads the sheet and goes into
// the PDF's name.
void PrintActivePage(TBlockState& state, const QString& pageName, const TPagePainter& paint,
                     const QString& pdfDir);

// Where PDF pages go without a printer: the documents folder, else home.
QString PdfFallbackDir();

}  // namespace velmora
