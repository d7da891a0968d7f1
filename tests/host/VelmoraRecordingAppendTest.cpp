// Running out of memory in the middle of a step's three appends.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>

#include "components/OrbMessages.h"
#include "state/VelmoraRun.h"

// This executable's allocator fails on the N-th reallocation once armed; the
// sample lists grow small buffers with realloc. The real one is the next in
// the lookup order: the C library's, or a sanitizer's that owns the heap.
namespace {
int reallocationsLeft = -1;
}
extern "C" void* realloc(void* data, size_t bytes) {
  using TRealloc = void* (*)(void*, size_t);
  static const auto next = reinterpret_cast<TRealloc>(dlsym(RTLD_NEXT, "realloc"));
  if (reallocationsLeft >= 0 && reallocationsLeft-- == 0) return nullptr;
  return next(data, bytes);
}

namespace velmora {
namespace {

struct TCollector : orb::IMessageSink {
  void ShowMessageBox(const std::string& text, const std::string&, unsigned) override {
    Texts.push_back(text);
  }
  std::vector<std::string> Texts;
};

TEST(RecordingAppend, FailureHalfWayKeepsTheListsEqualAndEndsTheRecording) {
  for (int failing = 0; failing < 3; ++failing) {  // time, input or output list
    SCOPED_TRACE(failing);
    TBlockState state;
    TCollector messages;
    orb::TScopedMessageSink sink(&messages);
    for (int k = 0; k < 16; ++k) Simulate(state, 0.5L, {1, 2, 0});  // room for 16 samples
    reallocationsLeft = failing;
    Simulate(state, 0.5L, {1, 2, 0});
    reallocationsLeft = -1;
    Simulate(state, 0.5L, {1, 2, 0});  // the recording has ended
    EXPECT_EQ(state.FRecTime.Count(), 16);
    EXPECT_EQ(state.FRecInput.Count(), 16);
    EXPECT_EQ(state.FRecOutput.Count(), 16);
    EXPECT_EQ(state.FSampleCount, 16);
    ASSERT_EQ(messages.Texts.size(), 1u);
    EXPECT_NE(messages.Texts[0].find("16 Werten"), std::string::npos);

    InitSimulation(state, 0.5L, {1, 2, 0});  // a new run records again
    EXPECT_EQ(state.FRecOutput.Count(), 1);
    EndSimulation(state);
    EXPECT_EQ(state.FNormTime.Count(), state.FNormOutput.Count());
  }
}

}  // namespace
}  // namespace velmora
