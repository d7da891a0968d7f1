// Answers the modal dialogs of a test as they open.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>
#include <functional>
#include <vector>

namespace velmora::test {

// Answers the modal dialogs as they open, the first by the first action and so
// on. Each answer is posted when its dialog is shown, so it runs as soon as the
// dialog's own event loop does; a dialog beyond the answers is cancelled.
class TModalAnswers : public QObject {
 public:
  using TAction = std::function<void(QWidget&)>;
  explicit TModalAnswers(std::vector<TAction> actions) : actions_(std::move(actions)) {
    qApp->installEventFilter(this);
  }
  ~TModalAnswers() override { qApp->removeEventFilter(this); }
  size_t Answered() const { return next_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (event->type() != QEvent::Show || !dialog || !dialog->isModal()) return false;
    if (next_ >= actions_.size()) {
      ADD_FAILURE() << "a dialog more than expected: " << dialog->metaObject()->className();
      QTimer::singleShot(0, dialog, &QDialog::reject);
      return false;
    }
    QTimer::singleShot(0, dialog, [dialog, action = actions_[next_++]] {
      action(*dialog);
      if (dialog->isVisible()) dialog->reject();  // an answer that failed does not hang the test
    });
    return false;
  }

 private:
  std::vector<TAction> actions_;
  size_t next_ = 0;
};

}  // namespace velmora::test
