// Disposing blocks leaves nothing of theirs in the application's own state,
// whether the host runs an event loop or not: no widget, no window, and no
// gesture state of their scroll areas (Qt frees those lazily, at the next
// event through its gesture filter, which without other windows never comes).
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QGesture>
#include <QTimer>
#include <QWindow>

#include <vector>

#include "host/VelmoraExports.h"
#include "host/VelmoraHost.h"

namespace velmora {
namespace {

using TRecords = std::vector<std::vector<unsigned char>>;

qsizetype GestureStates() {
  return qApp->findChildren<QGesture*>().size();
}

void DisposeAll(TRecords& records) {
  for (auto& record : records) DisposeUserDLL(record.data());
}

class Teardown : public ::testing::TestWithParam<bool> {};

TEST_P(Teardown, LeavesNoWidgetWindowOrGestureState) {
  const bool insideLoop = GetParam();
  TRecords records(3, std::vector<unsigned char>(kBlockRecordSize, 0));
  for (auto& record : records) InitUserDLL(record.data());
  ASSERT_FALSE(QApplication::allWidgets().isEmpty());
  ASSERT_GT(GestureStates(), 10);

  if (insideLoop) {
    QEventLoop loop;
    QTimer::singleShot(0, [&] {
      DisposeAll(records);
      loop.quit();
    });
    loop.exec();
  } else {
    DisposeAll(records);
  }
  EXPECT_EQ(QApplication::allWidgets().size(), 0);
  EXPECT_EQ(QGuiApplication::allWindows().size(), 0);
  EXPECT_LE(GestureStates(), 1);  // the one the dispose itself leaves
}

INSTANTIATE_TEST_SUITE_P(HostLoop, Teardown, ::testing::Values(false, true), [](const auto& info) {
  return info.param ? "InsideLoop" : "WithoutLoop";
});

}  // namespace
}  // namespace velmora
