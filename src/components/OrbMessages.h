// How the family modules and the block's commands talk to the user.
//
// A message box, a beep and the busy cursor go through one sink. The window
// installs one that shows real dialogs; the command line and the tests install
// collectors. Without one, messages go to standard error.
#pragma once

#include <string>

namespace orb {

// Message-box flags of the family (icon bits).
enum : unsigned {
  kMbOk = 0,
  kMbIconStop = 16,
  kMbIconQuestion = 32,
  kMbIconWarning = 48,
  kMbIconInformation = 64,
};

class IMessageSink {
 public:
  virtual ~IMessageSink() = default;
  virtual void ShowMessageBox(const std::string& text, const std::string& caption,
                              unsigned flags) = 0;
  virtual void Beep() {}
  virtual void SetBusyCursor(bool busy) { (void)busy; }
};

// The sink in force; never null.
IMessageSink& MessageSink();
// Installs a sink (nullptr restores the standard-error sink); returns the previous one.
IMessageSink* SetMessageSink(IMessageSink* sink);

// Keeps a sink installed for the lifetime of a scope.
class TScopedMessageSink {
 public:
  explicit TScopedMessageSink(IMessageSink* sink) : previous_(SetMessageSink(sink)) {}
  ~TScopedMessageSink() { SetMessageSink(previous_); }
  TScopedMessageSink(const TScopedMessageSink&) = delete;
  TScopedMessageSink& operator=(const TScopedMessageSink&) = delete;

 private:
  IMessageSink* previous_;
};

}  // namespace orb
