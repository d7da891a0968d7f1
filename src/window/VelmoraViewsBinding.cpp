#include "window/VelmoraViewsBinding.h"

#include <QCursor>
#include <QMouseEvent>
#include <QObject>
#include <QPainter>
#include <QTabWidget>
#include <array>

#include "plot/qt/OrbQtCanvas.h"
#include "views/qt/VelmoraPrint.h"
#include "views/qt/VelmoraViewsQt.h"
#include "window/VelmoraComparePage.h"
#include "window/VelmoraControllerPage.h"
#include "window/VelmoraFm.h"

namespace velmora {

namespace {

TMouseButton ButtonOf(const QMouseEvent& event) {
  switch (event.button()) {
    case Qt::LeftButton:
      return TMouseButton::Left;
    case Qt::RightButton:
      return TMouseButton::Right;
    default:
      return TMouseButton::Middle;
  }
}

// The views of one window. Each paint box keeps the image of its last full
// paint; while a cursor or marker is dragged a paint puts that image back and
// draws only the overlay lines over it.
class TViewsBinding : public QObject {
 public:
  explicit TViewsBinding(TForm1& form) : QObject(&form), form_(form), views_(form.State()) {
    for (int n = 1; n <= 4; ++n)
      form.PaintBox(n)->OnPaint = [this, n](QPainter& painter) { Paint(n, painter); };
    TPaintBox* box1 = form.PaintBox(1);
    box1->OnMouseDown = [this](QMouseEvent& e) { MouseDown(1, e); };
    box1->OnMouseMove = [this](QMouseEvent& e) { MouseMove(1, e); };
    box1->OnMouseUp = [this](QMouseEvent&) { MouseUp(1); };
    TPaintBox* box2 = form.PaintBox(2);
    box2->OnMouseDown = [this](QMouseEvent& e) { MouseDown(2, e); };
    box2->OnMouseMove = [this](QMouseEvent& e) { MouseMove(2, e); };
    box2->OnMouseUp = [this](QMouseEvent&) { MouseUp(2); };
    form.OnPrint = [this] { ToolButton10Click(); };
  }

 private:
  struct TKept {
    QImage Image;
    bool Plotted = false;
    bool OverlayOnly = false;  // the next paint redraws only the overlay
  };

  void Paint(int n, QPainter& painter) {
    TPaintBox* box = form_.PaintBox(n);
    if (box->width() <= 0 || box->height() <= 0) return;
    TKept& kept = kept_.at(static_cast<size_t>(n - 1));
    const orb::TRect rect = ClientRect(box->size());
    const bool full = !kept.OverlayOnly || kept.Image.size() != box->size();
    kept.OverlayOnly = false;
    if (full) {
      kept.Image = QImage(box->size(), QImage::Format_RGB32);
      orb::TQtCanvas canvas(kept.Image);
      kept.Plotted = views_.PaintPlot(n, canvas, rect, false);
    }
    painter.drawImage(0, 0, kept.Image);
    if (!kept.Plotted) return;
    orb::TQtCanvas overlay(painter);
    if (full)
      views_.PaintOverlay(n, overlay, rect, false);
    else
      views_.DrawOverlayLines(n, overlay, rect);
  }

  void MouseDown(int n, QMouseEvent& event) {
    TPaintBox* box = form_.PaintBox(n);
    const orb::TRect rect = ClientRect(box->size());
    const int x = event.position().toPoint().x();
    const auto pointer = n == 1 ? views_.PaintBox1MouseDown(ButtonOf(event), x, rect)
                                : views_.PaintBox2MouseDown(ButtonOf(event), x, rect);
    if (!pointer) return;
    box->setCursor(n == 1 ? Qt::SplitHCursor : Qt::SizeBDiagCursor);
    QCursor::setPos(box->mapToGlobal(QPoint(pointer->X, pointer->Y)));
  }

  void MouseMove(int n, QMouseEvent& event) {
    TPaintBox* box = form_.PaintBox(n);
    const orb::TRect rect = ClientRect(box->size());
    const QPoint p = event.position().toPoint();
    const bool moved = n == 1 ? views_.PaintBox1MouseMove(p.x(), rect)
                              : views_.PaintBox2MouseMove(p.x(), p.y(), rect);
    if (!moved) return;
    kept_.at(static_cast<size_t>(n - 1)).OverlayOnly = true;
    box->update();
  }

  void MouseUp(int n) {
    if (n == 1)
      views_.PaintBox1MouseUp();
    else
      views_.PaintBox2MouseUp();
    form_.PaintBox(n)->unsetCursor();
  }

  // The pages "Vergleich" and "Regler" print their own plots, the others one of the four.
  void ToolButton10Click() {
    const int page = form_.ActivePageIndex();
    QWidget* sheet = form_.PageControl1->widget(page);
    if (auto* compare = dynamic_cast<TComparePage*>(sheet)) {
      PrintActivePage(
          form_.State(), "Vergleich",
          [compare, box = compare->PlotRect()](orb::TCanvas& c) { compare->PaintPlot(c, box); },
          PdfFallbackDir());
      return;
    }
    if (auto* controller = dynamic_cast<TControllerPage*>(sheet)) {
      PrintActivePage(
          form_.State(), "Regler",
          [controller, box = controller->PlotRect()](orb::TCanvas& c) {
            controller->PaintPlot(c, box);
          },
          PdfFallbackDir());
      return;
    }
    const QSize size = form_.PaintBox(PaintBoxOfPage(page))->size();
    PrintActivePage(views_, page, ClientRect(size), PdfFallbackDir(),
                    form_.PageControl2->currentIndex());
  }

  TForm1& form_;
  TPlotViews views_;
  std::array<TKept, 4> kept_{};
};

}  // namespace

void AttachViews(TForm1& form) {
  new TViewsBinding(form);
}

}  // namespace velmora
