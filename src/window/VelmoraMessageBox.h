// Message boxes, beeps and the busy cursor of the block's commands, shown with
// Qt while at least one block window exists.
#pragma once

#include "components/OrbMessages.h"

namespace velmora {

class TQtMessageSink : public orb::IMessageSink {
 public:
  void ShowMessageBox(const std::string& text, const std::string& caption, unsigned flags) override;
  void Beep() override;
  void SetBusyCursor(bool busy) override;
};

// Every block window holds one of these. The first installs the Qt sink for the
// whole library, the last one gone restores the sink that was in force before;
// windows may be created and destroyed in any order.
class TWindowMessageSink {
 public:
  TWindowMessageSink();
  ~TWindowMessageSink();
  TWindowMessageSink(const TWindowMessageSink&) = delete;
  TWindowMessageSink& operator=(const TWindowMessageSink&) = delete;
};

}  // namespace velmora
