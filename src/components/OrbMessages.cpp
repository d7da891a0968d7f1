#include "components/OrbMessages.h"

#include <cstdio>

namespace orb {

namespace {
class TStderrSink final : public IMessageSink {
 public:
  void ShowMessageBox(const std::string& text, const std::string& caption, unsigned) override {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  }
};

TStderrSink stderrSink;
IMessageSink* currentSink = &stderrSink;
}  // namespace

IMessageSink& MessageSink() {
  return *currentSink;
}

IMessageSink* SetMessageSink(IMessageSink* sink) {
  IMessageSink* previous = currentSink == &stderrSink ? nullptr : currentSink;
  currentSink = sink ? sink : &stderrSink;
  return previous;
}

}  // namespace orb
