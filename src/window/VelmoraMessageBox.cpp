#include "window/VelmoraMessageBox.h"

#include <QApplication>
#include <QMessageBox>

namespace velmora {

namespace {
QMessageBox::Icon IconOf(unsigned flags) {
  switch (flags & 0xF0u) {
    case orb::kMbIconStop:
      return QMessageBox::Critical;
    case orb::kMbIconQuestion:
      return QMessageBox::Question;
    case orb::kMbIconWarning:
      return QMessageBox::Warning;
    case orb::kMbIconInformation:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

TQtMessageSink qtSink;
int windowCount = 0;
orb::IMessageSink* previousSink = nullptr;
}  // namespace

void TQtMessageSink::ShowMessageBox(const std::string& text, const std::string& caption,
                                    unsigned flags) {
  QMessageBox box(IconOf(flags), QString::fromStdString(caption), QString::fromStdString(text),
                  QMessageBox::Ok, QApplication::activeWindow());
  // The block window stays on top; its messages must not hide behind it.
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  box.exec();
}

void TQtMessageSink::Beep() {
  QApplication::beep();
}

void TQtMessageSink::SetBusyCursor(bool busy) {
  if (busy)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else if (QApplication::overrideCursor())
    QApplication::restoreOverrideCursor();
}

TWindowMessageSink::TWindowMessageSink() {
  if (windowCount++ == 0) previousSink = orb::SetMessageSink(&qtSink);
}

TWindowMessageSink::~TWindowMessageSink() {
  if (--windowCount == 0) orb::SetMessageSink(previousSink);
}

}  // namespace velmora
