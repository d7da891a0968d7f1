#include "window/VelmoraDesktop.h"

#include <algorithm>

#include <xcb/xcb.h>
#include <QApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QTranslator>
#include <QWidget>
#include <QWindow>

namespace velmora {

namespace {
// X11 window managers learn of a transient parent only from the window's
// WM_TRANSIENT_FOR property, which Qt sets for dialogs alone and clears on
// every show of other windows: the hint is set again after each show. A window
// manager iconifies a transient window together with its parent, so the hint
// is taken away before the block minimises itself.
class TTransientForHint : public QObject {
 public:
  TTransientForHint(QWidget& window, uint32_t hostWindow)
      : QObject(&window), window_(window), host_(hostWindow) {
    window.installEventFilter(this);
  }

  // Sets or removes the hint.
  void Set(bool transient) {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection() || !window_.windowHandle()) return;
    const auto own = static_cast<xcb_window_t>(window_.winId());
    if (transient)
      xcb_change_property(x11->connection(), XCB_PROP_MODE_REPLACE, own, XCB_ATOM_WM_TRANSIENT_FOR,
                          XCB_ATOM_WINDOW, 32, 1, &host_);
    else
      xcb_delete_property(x11->connection(), own, XCB_ATOM_WM_TRANSIENT_FOR);
    xcb_flush(x11->connection());
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // The show event comes before the window is mapped: set the hint behind it.
    if (event->type() == QEvent::Show) QTimer::singleShot(0, this, [this] { Set(true); });
    return false;
  }

 private:
  QWidget& window_;
  uint32_t host_;
};
}  // namespace

void SetHostWindow(QWidget& window, uint32_t hostWindow) {
  if (hostWindow == 0) return;
  QWindow* host = nullptr;
  if (const QWidget* own = QWidget::find(hostWindow)) {
    host = own->windowHandle();  // a host in this process
  } else if (QGuiApplication::platformName() == "xcb") {
    host = QWindow::fromWinId(hostWindow);
    if (host) static_cast<QObject*>(host)->setParent(&window);  // freed with the window
  }
  if (!host) return;
  window.winId();  // the native window, so that it has a handle before it is shown
  if (QWindow* own = window.windowHandle()) own->setTransientParent(host);
  if (QGuiApplication::platformName() == "xcb") new TTransientForHint(window, hostWindow);
}

void LeaveHostWindowForMinimising(QWidget& window) {
  for (QObject* child : window.children())
    if (auto* hint = dynamic_cast<TTransientForHint*>(child)) hint->Set(false);
}

void KeepOnScreen(QWidget& window) {
  const QScreen* screen = window.screen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const QRect frame = window.frameGeometry();
  const QSize border = frame.size() - window.size();
  window.resize(window.size().boundedTo(area.size() - border));
  QRect placed(frame.topLeft(), window.size() + border);
  if (!window.testAttribute(Qt::WA_Moved)) placed.moveCenter(area.center());  // not placed yet
  placed.moveRight(std::min(placed.right(), area.right()));
  placed.moveBottom(std::min(placed.bottom(), area.bottom()));
  placed.moveLeft(std::max(placed.left(), area.left()));
  placed.moveTop(std::max(placed.top(), area.top()));
  window.move(placed.topLeft());
}

void InstallGermanQtTexts() {
  // One translator for the library; an application made anew gets it again.
  static QTranslator translator;
  static QPointer<QCoreApplication> installedIn;
  QCoreApplication* application = QCoreApplication::instance();
  if (!application || installedIn == application) return;
  if (translator.isEmpty() &&
      !translator.load("qtbase_de", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    return;
  application->installTranslator(&translator);
  installedIn = application;
}

}  // namespace velmora
