#include "plot/qt/OrbPlainStyle.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace orb {
namespace {

constexpr char kStyleName[] = "Windows";
constexpr char kPlainProperty[] = "orbPaintPlain";

bool IsPlain(const QStyle* style) {
  return style && style->name().compare(kStyleName, Qt::CaseInsensitive) == 0;
}

bool BelowPlainWindow(const QWidget* widget) {
  for (; widget; widget = widget->parentWidget())
    if (widget->property(kPlainProperty).toBool()) return true;
  return false;
}

// Watches the application's polish events and hands the plain style to the
// widgets of marked windows; one for the process, owned by the application.
class TPlainStyleFilter : public QObject {
 public:
  explicit TPlainStyleFilter(QStyle* style) : QObject(qApp), style_(style) {
    style_->setParent(this);
    qApp->installEventFilter(this);
  }
  QStyle* Style() const { return style_; }

  // A widget made without a parent may be polished before it is placed in a
  // marked window, so a new parent restyles it with everything below it.
  bool eventFilter(QObject* object, QEvent* event) override {
    const QEvent::Type type = event->type();
    if ((type == QEvent::Polish || type == QEvent::ParentChange) && object->isWidgetType()) {
      auto* widget = static_cast<QWidget*>(object);
      if (widget->style() != style_ && BelowPlainWindow(widget)) Restyle(*widget);
    }
    return false;
  }

 private:
  void Restyle(QWidget& widget) const {
    widget.setStyle(style_);
    for (QWidget* child : widget.findChildren<QWidget*>())
      if (child->style() != style_) child->setStyle(style_);
  }

  QStyle* style_;
};

}  // namespace

void UsePlainStyle() {
  QApplication::setStyle(QString::fromLatin1(kStyleName));
}

void PaintPlain(QWidget& window) {
  static QPointer<TPlainStyleFilter> filter;
  if (!qApp || IsPlain(QApplication::style())) return;
  if (!filter) {
    QStyle* style = QStyleFactory::create(QString::fromLatin1(kStyleName));
    if (!style) return;
    filter = new TPlainStyleFilter(style);
  }
  window.setProperty(kPlainProperty, true);
  window.setStyle(filter->Style());
}

}  // namespace orb
