// The host window's buttons drive the block through the session.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>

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
  int argc = 1;
  char name[] = "HostWindowTest";
  char* argv[] = {name, nullptr};
  QApplication application(argc, argv);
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
}  // namespace
