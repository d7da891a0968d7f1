// The plots drawn into images by the screen's routines.
#pragma once

#include <QImage>
#include <QSize>
#include <string>

#include "views/VelmoraCompareView.h"
#include "views/VelmoraViews.h"

namespace velmora {

// The client rectangle of a paint box or image of that size.
orb::TRect ClientRect(QSize size);

// The plot of a paint box drawn into an image by the screen's routine, with
// cursors or markers as on screen.
QImage RenderPlot(TPlotViews& views, int paintBox, QSize size);

// Size of the images WritePlots writes.
inline constexpr QSize kPlotImageSize{1000, 650};

// Writes the plots of the four pages as dir/PaintBox1.png ... PaintBox4.png.
// Painting corrects cursors and markers onto the plot edges and fills their
// fields, as a paint on screen does, so the state is changed. Text in images
// needs a QGuiApplication (QT_QPA_PLATFORM=offscreen without a display); the
// caller creates it, and without one nothing is written and false returned.
bool WritePlots(TBlockState& state, const std::string& dir, std::string& error);

// The plot of the page "Vergleich" drawn into an image, with the construction
// of the first row (the best model).
QImage RenderComparePlot(TBlockState& state, const std::vector<TCompareRow>& rows, QSize size);

}  // namespace velmora
