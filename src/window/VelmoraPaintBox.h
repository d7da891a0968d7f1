// A plain drawing surface. What it draws and how it reacts to the mouse is
// attached from outside through its hooks, so the views need no subclass.
#pragma once

#include <QWidget>
#include <functional>

class QMouseEvent;
class QPainter;

namespace velmora {

class TPaintBox : public QWidget {
 public:
  explicit TPaintBox(QWidget* parent = nullptr);

  // Paints the whole box; the painter is already open on the widget.
  std::function<void(QPainter&)> OnPaint;
  std::function<void(QMouseEvent&)> OnMouseDown;
  std::function<void(QMouseEvent&)> OnMouseMove;
  std::function<void(QMouseEvent&)> OnMouseUp;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace velmora
