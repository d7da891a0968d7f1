// The host window's buttons drive the block through the session.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QPushButton>
#include <QTimer>

#include "FakeBlock.h"
#include "tools/velmora-host/HostWindow.h"

using namespace velmora::host;

namespace {
QPushButton* Button(QWidget& window, const QString& caption) {
  for (auto* button : window.findChildren<QPushButton*>())
    if (button->text() == caption) return button;
  return nullptr;
}

TEST(HostWindow, ButtonsRunShowAndHideTheBlock) {
  void* fake = dlopen(FAKE_BLOCK_PATH, RTLD_NOW);
  ASSERT_NE(fake, nullptr);
  const auto count = reinterpret_cast<std::size_t (*)()>(dlsym(fake, "FakeCallCount"));
  const auto calls = reinterpret_cast<const TFakeCall* (*)()>(dlsym(fake, "FakeCalls"));
  TBlockModule module(FAKE_BLOCK_PATH);
  TScenario scenario;
  scenario.Steps = {{1, 0}};
  scenario.StepWidth = 0.5L;
  scenario.Duration = 1;
  {
    THostWindow window(QStringLiteral("Test"));
    // Without a session the buttons do nothing.
    Button(window, QStringLiteral("Simulieren"))->click();
    EXPECT_EQ(count(), 0u);
    THostSession session(module.Exports(), 7,
                         [scenario] { return std::make_unique<TScenarioSource>(scenario); });
    window.Attach(&session);
    for (const char* caption : {"Simulieren", "Block verbergen", "Block zeigen"}) {
      QPushButton* button = Button(window, QString::fromUtf8(caption));
      ASSERT_NE(button, nullptr) << caption;
      button->click();
    }
    window.Attach(nullptr);
  }
  std::vector<std::string> names;
  for (std::size_t i = 0; i < count(); ++i) names.push_back(calls()[i].Name);
  const std::vector<std::string> expected = {
      "InitUserDLL",   "InitSimulationDLL2", "SimulateDLL2",  "SimulateDLL2",  "EndSimulationDLL2",
      "ShowWindowDLL", "HideWindowDLL",      "ShowWindowDLL", "DisposeUserDLL"};
  EXPECT_EQ(names, expected);
  EXPECT_EQ(calls()[0].HostWindow, 7u);
  dlclose(fake);
}

// Like the block's window: closing it only minimises it.
class TMinimisingWindow : public QWidget {
 protected:
  void closeEvent(QCloseEvent* event) override {
    event->ignore();
    showMinimized();
  }
};

TEST(HostWindow, BeendenEndsTheEventLoopWhileABlockWindowIsOpen) {
  TMinimisingWindow block;
  block.show();
  THostWindow window(QStringLiteral("Test"));
  window.show();
  QTimer::singleShot(0, &window, [&window] { Button(window, QStringLiteral("Beenden"))->click(); });
  // Should the loop refuse to end, the test fails instead of hanging.
  QTimer::singleShot(10000, [] { QCoreApplication::exit(7); });
  EXPECT_EQ(QApplication::exec(), 0);
}

TEST(HostWindow, TheStatusLineIsShownWhole) {
  THostWindow window(QStringLiteral("Test"));
  window.show();
  window.ShowMessage(
      QStringLiteral("Die Systemdatei /home/benutzer/Projekte/Ofen/regelung-2026.sys "
                     "ist geschrieben: 12 Zeilen des Blocks, nach dem Laden "
                     "unverändert."));
  const QLabel* status = window.findChildren<QLabel*>().back();
  EXPECT_GE(status->height(), status->heightForWidth(status->width()));
  EXPECT_LE(status->geometry().bottom(), window.height());
}

TEST(HostWindow, PlacedBesideTheBlockWindow) {
  const QRect screen(0, 0, 1280, 1024);
  const QSize own(300, 200);
  const struct {
    const char* name;
    QRect block;
    QPoint expected;
  } rows[] = {
      {"right of it", {406, 189, 565, 527}, {979, 189}},
      {"left of it", {700, 100, 565, 527}, {392, 100}},
      {"below it", {100, 100, 1100, 500}, {100, 608}},
      {"maximised", screen, {0, 0}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(PlaceBeside(row.block, own, screen), row.expected);
    EXPECT_FALSE(QRect(PlaceBeside(row.block, own, screen), own).intersects(row.block) &&
                 row.block != screen);
  }
}
}  // namespace
