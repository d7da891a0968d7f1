#include "window/VelmoraImages.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace velmora {

namespace {
constexpr int kSize = 22;
const QColor kInputColour(0, 70, 200);
const QColor kOutputColour(200, 30, 30);
const QColor kInk(40, 40, 40);

// A first-order step response from (x0, y0) rising by height over width.
QPainterPath Response(qreal x0, qreal y0, qreal width, qreal height) {
  QPainterPath path({x0, y0});
  for (int i = 1; i <= 16; ++i) {
    const qreal t = i / 16.0;
    path.lineTo(x0 + t * width, y0 - height * (1 - std::exp(-4 * t)));
  }
  return path;
}

void Axes(QPainter& p) {
  p.setPen(QPen(kInk, 1));
  p.drawLine(QPointF(3.5, 2), QPointF(3.5, 19.5));
  p.drawLine(QPointF(3.5, 19.5), QPointF(20, 19.5));
}

void DrawOptions(QPainter& p) {
  // Two sliders.
  p.setPen(QPen(kInk, 1.5));
  p.drawLine(QPointF(3, 7), QPointF(19, 7));
  p.drawLine(QPointF(3, 15), QPointF(19, 15));
  p.setPen(QPen(kInk, 1));
  p.setBrush(QColor(230, 180, 40));
  p.drawRect(QRectF(12.5, 3.5, 4, 7));
  p.drawRect(QRectF(5.5, 11.5, 4, 7));
}

void DrawInfo(QPainter& p) {
  p.setPen(QPen(QColor(20, 60, 160), 1));
  p.setBrush(QColor(60, 110, 220));
  p.drawEllipse(QRectF(2.5, 2.5, 17, 17));
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawEllipse(QRectF(9.5, 5, 3, 3));
  p.drawRect(QRectF(9.5, 9.5, 3, 7.5));
}

void DrawSaveCurve(QPainter& p) {
  // A disk with a curve on its label.
  p.setPen(QPen(kInk, 1));
  p.setBrush(QColor(70, 90, 130));
  p.drawRect(QRectF(2.5, 2.5, 17, 17));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(5.5, 2.5, 11, 8));
  p.setBrush(QColor(190, 190, 190));
  p.drawRect(QRectF(6.5, 13.5, 9, 6));
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(kOutputColour, 1.2));
  p.drawPath(Response(6, 9.5, 10, 6));
}

void DrawInputNorm(QPainter& p) {
  Axes(p);
  p.setPen(QPen(kInputColour, 2));
  p.drawPolyline(QPolygonF({{4, 17}, {8, 17}, {8, 6}, {20, 6}}));
}

void DrawOutputNorm(QPainter& p) {
  Axes(p);
  p.setPen(QPen(kOutputColour, 2));
  p.drawPath(Response(5, 17, 15, 12));
}

void DrawCommonAxis(QPainter& p) {
  Axes(p);
  p.setPen(QPen(kInputColour, 1.5));
  p.drawPolyline(QPolygonF({{4, 16}, {7, 16}, {7, 8}, {20, 8}}));
  p.setPen(QPen(kOutputColour, 1.5));
  p.drawPath(Response(7, 16, 13, 11));
}

void DrawPrint(QPainter& p) {
  p.setPen(QPen(kInk, 1));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(6.5, 2.5, 9, 7));
  p.setBrush(QColor(170, 170, 170));
  p.drawRect(QRectF(2.5, 8.5, 17, 8));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(5.5, 13.5, 11, 6));
  p.setPen(QPen(QColor(40, 160, 40), 1));
  p.drawPoint(QPointF(17, 11));
}

void DrawCursor(QPainter& p) {
  Axes(p);
  p.setPen(QPen(kOutputColour, 1.2));
  p.drawPath(Response(4, 17, 16, 12));
  QPen dashed(kInk, 1, Qt::DashLine);
  p.setPen(dashed);
  p.drawLine(QPointF(8.5, 2), QPointF(8.5, 19));
  p.drawLine(QPointF(15.5, 2), QPointF(15.5, 19));
}

void DrawHelp(QPainter& p) {
  p.setPen(QPen(QColor(30, 120, 40), 1));
  p.setBrush(QColor(60, 170, 70));
  p.drawEllipse(QRectF(2.5, 2.5, 17, 17));
  QFont font("Liberation Sans");
  font.setBold(true);
  font.setPixelSize(14);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRectF(2.5, 2.5, 17, 17), Qt::AlignCenter, "?");
}

QPixmap Draw(int size, void (*draw)(QPainter&)) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / qreal(kSize), size / qreal(kSize));
  draw(p);
  return pixmap;
}
}  // namespace

QList<QPixmap> ToolbarImages() {
  using Drawer = void (*)(QPainter&);
  static constexpr Drawer drawers[kImageCount] = {DrawOptions,   DrawInfo,       DrawSaveCurve,
                                                  DrawInputNorm, DrawOutputNorm, DrawCommonAxis,
                                                  DrawPrint,     DrawCursor,     DrawHelp};
  QList<QPixmap> images;
  for (Drawer draw : drawers) images.append(Draw(kSize, draw));
  return images;
}

QPixmap BlockPicture() {
  return Draw(32, [](QPainter& p) {
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(250, 250, 240));
    p.drawRoundedRect(QRectF(0.5, 0.5, 21, 21), 2, 2);
    Axes(p);
    p.setPen(QPen(kInputColour, 1.5));
    p.drawPolyline(QPolygonF({{4, 17}, {6, 17}, {6, 7}, {20, 7}}));
    p.setPen(QPen(kOutputColour, 1.5));
    p.drawPath(Response(8, 17, 12, 10));
  });
}

QIcon BlockIcon() {
  return QIcon(BlockPicture());
}

}  // namespace velmora
