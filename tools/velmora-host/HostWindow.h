// The host's own small window: run the simulation again, show or hide the
// block, save or load the system file, quit.
#pragma once

#include <QLabel>
#include <QWidget>

#include "HostSession.h"

namespace velmora::host {

class THostWindow : public QWidget {
  Q_OBJECT
 public:
  explicit THostWindow(const QString& scenario);
  // The session exists only once the window has its id; until then the buttons do nothing.
  void Attach(THostSession* session) { FSession = session; }
  void ShowMessage(const QString& text) { FStatus->setText(text); }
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
