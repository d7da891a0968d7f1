// The host's own small window: run the simulation again, show or hide the
// block, save or load the system file, quit.
#pragma once

#include <QLabel>
#include <QRect>
#include <QWidget>

#include "HostSession.h"

namespace velmora::host {

// Where a window of `own` size goes on `screen` so that it leaves `other` free:
// right of it, else left of it, else below it, else at the screen's top left.
QPoint PlaceBeside(const QRect& other, const QSize& own, const QRect& screen);

class THostWindow : public QWidget {
  Q_OBJECT
 public:
  explicit THostWindow(const QString& scenario);
  // The session exists only once the window has its id; until then the buttons do nothing.
  void Attach(THostSession* session) { FSession = session; }
  // The status line, whole: the window grows to show it.
  void ShowMessage(const QString& text);
  // Moves the window beside the other windows of the program (the block's).
  void MoveBesideOtherWindows();
  // Runs the scenario and shows the block with the new recording.
  void Simulate();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void SaveSystem();
  void LoadSystem();
  void Report(const TSystemFileResult& result);

  THostSession* FSession = nullptr;
  QLabel* FStatus;
};

}  // namespace velmora::host
