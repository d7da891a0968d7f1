// The plot of page "Regler" in images.
#pragma once

#include <QImage>
#include <QSize>
#include <span>

#include "control/VelmoraControllers.h"

namespace velmora {

QImage RenderControllerPlot(std::span<const TControllerRow> rows, std::span<const int> selected,
                            QSize size);

}  // namespace velmora
