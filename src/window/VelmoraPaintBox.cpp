#include "window/VelmoraPaintBox.h"

#include <QMouseEvent>
#include <QPainter>

namespace velmora {

namespace {
void Route(const std::function<void(QMouseEvent&)>& hook, QMouseEvent* event) {
  if (hook) hook(*event);
}
}  // namespace

TPaintBox::TPaintBox(QWidget* parent) : QWidget(parent) {
  // Moves are reported while no button is held, so cursors can show they are grabbable.
  setMouseTracking(true);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Base);
}

void TPaintBox::paintEvent(QPaintEvent*) {
  if (!OnPaint) return;
  QPainter painter(this);
  OnPaint(painter);
}

void TPaintBox::mousePressEvent(QMouseEvent* event) {
  Route(OnMouseDown, event);
}
void TPaintBox::mouseMoveEvent(QMouseEvent* event) {
  Route(OnMouseMove, event);
}
void TPaintBox::mouseReleaseEvent(QMouseEvent* event) {
  Route(OnMouseUp, event);
}

}  // namespace velmora
