// The plot of page "Regler" in images.
#pragma once

#include <QImage>
#include <QSize>
#include <span>
#include <string>

#include "control/VelmoraControllers.h"

namespace velmora {

QImage RenderControllerPlot(std::span<const TControllerRow> rows, std::span<const int> selected,
                            QSize size);

// Writes dir/Regler.png; needs a QGuiApplication as WritePlots does. The folder
// must exist.
bool WriteControllerPlot(std::span<const TControllerRow> rows, std::span<const int> selected,
                         const std::string& dir, std::string& error);

}  // namespace velmora
