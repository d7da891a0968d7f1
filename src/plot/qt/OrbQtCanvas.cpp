#include "plot/qt/OrbQtCanvas.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPaintEngine>
#include <QScreen>
#include <QString>
#include <algorithm>
#include <cmath>

namespace orb {

namespace {

Qt::PenStyle ToQt(TPenStyle style) {
  switch (style) {
    case TPenStyle::Solid:
      return Qt::SolidLine;
    case TPenStyle::Dash:
      return Qt::DashLine;
    case TPenStyle::Dot:
      return Qt::DotLine;
    case TPenStyle::Clear:
      return Qt::NoPen;
  }
  return Qt::SolidLine;
}

}  // namespace

QColor ToQColor(TColor color) {
  return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

TQtCanvas::TQtCanvas(QPaintDevice& device)
    : own_(std::make_unique<QPainter>(&device)), painter_(own_.get()), device_(&device) {
  rasterOps_ = painter_->paintEngine() != nullptr &&
               painter_->paintEngine()->hasFeature(QPaintEngine::RasterOpModes);
}

TQtCanvas::TQtCanvas(QPainter& painter) : painter_(&painter), device_(painter.device()) {
  rasterOps_ = painter_->paintEngine() != nullptr &&
               painter_->paintEngine()->hasFeature(QPaintEngine::RasterOpModes);
}

TQtCanvas::~TQtCanvas() = default;

void TQtCanvas::ApplyPen() {
  if (penApplied_ && appliedPen_ == Pen) return;
  TColor color = Pen.Color;
  QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
  if (Pen.Mode == TPenMode::Xor) {
    if (rasterOps_)
      mode = QPainter::RasterOp_SourceXorDestination;
    else
      color ^= clWhite;  // what the exclusive-or gives on white paper
  }
  QPen pen(ToQColor(color), std::max(Pen.Width, 1), ToQt(Pen.Style));
  // Thin lines end flat and leave out their last pixel; wide ones are rounded.
  pen.setCapStyle(Pen.Width > 1 ? Qt::RoundCap : Qt::FlatCap);
  pen.setJoinStyle(Pen.Width > 1 ? Qt::RoundJoin : Qt::MiterJoin);
  painter_->setPen(pen);
  painter_->setCompositionMode(mode);
  appliedPen_ = Pen;
  penApplied_ = true;
}

const QFont& TQtCanvas::CurrentFont() {
  if (fontMade_ && fontFor_.Name == Font.Name && fontFor_.Size == Font.Size &&
      fontFor_.CellHeight == Font.CellHeight)
    return font_;
  font_ = QFont(QString::fromStdString(Font.Name));
  if (Font.CellHeight > 0) {
    // A cell height: the pixel size whose ascent plus descent is that high.
    QFont probe = font_;
    probe.setPixelSize(100);
    const qreal cellPer100 = QFontMetricsF(probe, device_).height();
    font_.setPixelSize(
        std::max(1, static_cast<int>(std::lround(Font.CellHeight * 100.0 / cellPer100))));
  } else {
    font_.setPointSize(std::max(Font.Size, 1));
  }
  fontFor_ = Font;
  fontMade_ = true;
  return font_;
}

void TQtCanvas::MoveTo(int32_t x, int32_t y) {
  position_ = QPoint(x, y);
}

void TQtCanvas::LineTo(int32_t x, int32_t y) {
  ApplyPen();
  const QPoint end(x, y);
  if (painter_->compositionMode() == QPainter::RasterOp_SourceXorDestination &&
      painter_->transform().type() <= QTransform::TxTranslate)
    XorLine(end);
  else
    painter_->drawLine(position_, end);
  position_ = end;
}

// Qt blends a raster-operation line pixel by pixel, through its thread pool
// once one call covers about a hundred pixels (opaque lines and fills take a
// path without it). The block starts no threads, so the line is drawn opaque
// on a scratch image first, and its pixels are then combined run by run.
void TQtCanvas::XorLine(const QPoint& end) {
  const int margin = painter_->pen().width() + 1;
  const QRect box = QRect(position_, end).normalized().adjusted(-margin, -margin, margin, margin);
  QImage scratch(box.size(), QImage::Format_RGB32);
  if (scratch.isNull()) return;
  scratch.fill(Qt::black);
  {
    QPainter opaque(&scratch);
    QPen pen = painter_->pen();
    pen.setColor(Qt::white);
    opaque.setPen(pen);
    opaque.translate(-box.topLeft());
    opaque.drawLine(position_, end);
  }
  const QColor color = painter_->pen().color();
  for (int row = 0; row < scratch.height(); ++row) {
    const auto* pixels = reinterpret_cast<const QRgb*>(scratch.constScanLine(row));
    for (int column = 0; column < scratch.width();) {
      if (qRed(pixels[column]) == 0) {
        ++column;
        continue;
      }
      const int first = column;
      while (column < scratch.width() && qRed(pixels[column]) != 0) ++column;
      painter_->fillRect(box.left() + first, box.top() + row, column - first, 1, color);
    }
  }
}

void TQtCanvas::TextOut(int32_t x, int32_t y, const std::string& text) {
  const QFont& font = CurrentFont();
  const QFontMetrics metrics(font, device_);
  painter_->save();
  painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter_->setPen(ToQColor(Font.Color));
  painter_->setFont(font);
  painter_->translate(x, y);
  if (Font.Escapement != 0) painter_->rotate(-Font.Escapement / 10.0);
  const int baseline = TextAlign == TTextAlign::LeftTop ? metrics.ascent() : -metrics.descent();
  painter_->drawText(0, baseline, QString::fromStdString(text));
  painter_->restore();
}

void TQtCanvas::FillRect(const TRect& rect) {
  // Fills paint the brush whatever the pen mode is.
  painter_->save();
  painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter_->fillRect(QRect(rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top),
                     ToQColor(Brush.Color));
  painter_->restore();
}

TSize TQtCanvas::TextExtent(const std::string& text) {
  const QFontMetrics metrics(CurrentFont(), device_);
  return {metrics.horizontalAdvance(QString::fromStdString(text)),
          metrics.ascent() + metrics.descent()};
}

TTextMetric TQtCanvas::TextMetrics() {
  const QFontMetrics metrics(CurrentFont(), device_);
  return {metrics.ascent(), metrics.descent(), metrics.ascent() + metrics.descent()};
}

int32_t TQtCanvas::DeviceCaps(TDeviceCap cap) const {
  switch (cap) {
    case TDeviceCap::HorzRes:
      return device_->width();
    case TDeviceCap::VertRes:
      return device_->height();
    // A pixel's relative width is the reciprocal of the horizontal resolution.
    case TDeviceCap::AspectX:
      return device_->logicalDpiY();
    case TDeviceCap::AspectY:
    case TDeviceCap::LogPixelsX:
      return device_->logicalDpiX();
    case TDeviceCap::LogPixelsY:
      return device_->logicalDpiY();
  }
  return 0;
}

bool TQtCanvas::IsPrinter() const {
  return device_->devType() == QInternal::Printer;
}

int32_t TQtCanvas::ScreenPixelsPerInch() const {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? static_cast<int32_t>(std::lround(screen->logicalDotsPerInchY())) : 96;
}

}  // namespace orb
