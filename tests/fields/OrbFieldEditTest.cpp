#include "window/fields/OrbFieldEdit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <string>
#include <vector>

#include "components/OrbMessages.h"
#include "components/OrbString.h"

namespace orb {
namespace {

struct TCollector : IMessageSink {
  void ShowMessageBox(const std::string& text, const std::string& caption,
                      unsigned flags) override {
    Messages.push_back(caption + "|" + text + "|" + std::to_string(flags));
    FocusAtMessage.push_back(QApplication::focusWidget());
  }
  void Beep() override { ++Beeps; }
  std::vector<std::string> Messages;
  std::vector<QWidget*> FocusAtMessage;
  int Beeps = 0;
};

// A window with two fields side by side, shown and active, without the string library.
class FieldWidgets : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "OrbFieldEditTest";
    static char* argv[] = {name, nullptr};
    if (!qApp) new QApplication(argc, argv);
  }
  void SetUp() override {
    FreeStringLibrary();
    first.Format = "%12.4g";
    first.MaxValue = 1e30L;
    first.SetValue(3);
    auto* layout = new QVBoxLayout(&window);
    firstEdit = new TFieldEdit(first, &window);
    secondEdit = new TFieldEdit(second, &window);
    layout->addWidget(firstEdit);
    layout->addWidget(secondEdit);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    firstEdit->setFocus(Qt::OtherFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), firstEdit);
  }
  // Moves the focus on by Tab, as the user leaves the first field.
  void LeaveFirst() { secondEdit->setFocus(Qt::TabFocusReason); }

  TCollector sink;
  TScopedMessageSink scope{&sink};
  TRealEdit first;
  TIntegerEdit second;
  QWidget window;
  TFieldEdit* firstEdit = nullptr;
  TFieldEdit* secondEdit = nullptr;
};

TEST_F(FieldWidgets, KeyFilterDropsOtherCharactersWithABeep) {
  firstEdit->clear();
  QTest::keyClicks(firstEdit, "1;5");
  EXPECT_EQ(firstEdit->text(), "15");
  EXPECT_EQ(first.Text(), "15");
  EXPECT_EQ(sink.Beeps, 1);
  QTest::keyClick(firstEdit, Qt::Key_Backspace);
  QTest::keyClicks(firstEdit, "e-3x");
  EXPECT_EQ(first.Text(), "1e-3");
  QTest::keyClick(firstEdit, Qt::Key_Return);
  EXPECT_EQ(sink.Beeps, 3);

  secondEdit->clear();
  QTest::keyClicks(secondEdit, "-1.5E");
  EXPECT_EQ(second.Text(), "-15");
  EXPECT_EQ(sink.Beeps, 5);
}

// A decimal comma is typed as it stands and read as the point; a text that is
// still no number gets the field's message and its last valid number back.
TEST_F(FieldWidgets, ADecimalCommaIsTakenAndABadNumberReported) {
  firstEdit->clear();
  QTest::keyClicks(firstEdit, "0,95");
  EXPECT_EQ(firstEdit->text(), "0,95");
  EXPECT_EQ(first.GetValue(), 0.95L);
  EXPECT_EQ(sink.Beeps, 0);
  LeaveFirst();
  EXPECT_EQ(QApplication::focusWidget(), secondEdit);
  EXPECT_EQ(first.GetValue(), 0.95L);

  firstEdit->setFocus(Qt::OtherFocusReason);
  firstEdit->clear();
  QTest::keyClicks(firstEdit, "1.000,5");
  LeaveFirst();
  EXPECT_EQ(firstEdit->text(), "0.95");
  EXPECT_EQ(QApplication::focusWidget(), firstEdit);
  QCoreApplication::processEvents();
  EXPECT_EQ(sink.Messages, std::vector<std::string>{"Fehler|Falsches Zahlenformat|48"});
}

TEST_F(FieldWidgets, TextKeptInStepBothWays) {
  EXPECT_EQ(firstEdit->text(), "3");
  first.SetValue(2.71828L);
  EXPECT_EQ(firstEdit->text(), "2.718");
  firstEdit->setText("7.5");
  EXPECT_EQ(first.GetValue(), 7.5L);
  second.ReadOnly = true;
  second.SetValue(12);
  secondEdit->SyncFromField();
  EXPECT_EQ(secondEdit->text(), "12");
  EXPECT_TRUE(secondEdit->isReadOnly());
}

TEST_F(FieldWidgets, ExitCheckKeepsTheFocusAndReportsAfterwards) {
  firstEdit->setText("1E31");
  LeaveFirst();
  EXPECT_EQ(firstEdit->text(), "3");
  EXPECT_EQ(QApplication::focusWidget(), firstEdit);
  EXPECT_TRUE(sink.Messages.empty()) << "the report waits for the message queue";
  QCoreApplication::processEvents();
  ASSERT_EQ(sink.Messages, std::vector<std::string>{"Fehler|Zahlenwert zu groß|48"});
  EXPECT_EQ(sink.FocusAtMessage[0], firstEdit);

  firstEdit->clear();
  LeaveFirst();
  QCoreApplication::processEvents();
  EXPECT_EQ(sink.Messages.back(), "Fehler|Falsches Zahlenformat|48");
  EXPECT_EQ(firstEdit->text(), "3");

  firstEdit->setText("4.25");
  LeaveFirst();
  QCoreApplication::processEvents();
  EXPECT_EQ(QApplication::focusWidget(), secondEdit);
  EXPECT_EQ(first.GetValue(), 4.25L);
  EXPECT_EQ(sink.Messages.size(), 2u);
}

TEST_F(FieldWidgets, ZeroAndReadOnlyOnExit) {
  first.IsZeroAllowed = false;
  firstEdit->setText("0");
  LeaveFirst();
  QCoreApplication::processEvents();
  EXPECT_EQ(sink.Messages, std::vector<std::string>{"Fehler|Zahlenwert 0 nicht erlaubt|48"});

  first.ReadOnly = true;
  firstEdit->SyncFromField();
  first.SetText("junk");
  LeaveFirst();
  QCoreApplication::processEvents();
  EXPECT_EQ(QApplication::focusWidget(), secondEdit);
  EXPECT_EQ(sink.Messages.size(), 1u);
}

TEST_F(FieldWidgets, PopupMenuOfRealFields) {
  std::unique_ptr<QMenu> menu = firstEdit->BuildPopupMenu();
  ASSERT_TRUE(menu);
  QStringList items;
  for (QAction* action : menu->actions()) items << action->text();
  EXPECT_EQ(items, (QStringList{"Wertebereich...", "Kopieren", "Einfügen"}));

  menu->actions()[0]->trigger();
  EXPECT_EQ(sink.Messages,
            std::vector<std::string>{
                "Zulässiger Wertebereich|Zulässiger Wertebereich:\n\rvon: 0\n\rbis: 1E30|48"});

  firstEdit->selectAll();
  menu->actions()[1]->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "3");
  QGuiApplication::clipboard()->setText("42");
  firstEdit->selectAll();
  firstEdit->BuildPopupMenu()->actions()[2]->trigger();
  EXPECT_EQ(first.Text(), "42");

  first.Tag = -1;
  EXPECT_FALSE(firstEdit->BuildPopupMenu());
  first.Tag = 0;
  first.ReadOnly = true;
  EXPECT_FALSE(firstEdit->BuildPopupMenu());
}

TEST_F(FieldWidgets, RightClickOnIntegerFieldShowsTheRangeAtOnce) {
  EXPECT_FALSE(secondEdit->BuildPopupMenu());
  QTest::mouseClick(secondEdit, Qt::RightButton);
  EXPECT_EQ(sink.Messages,
            std::vector<std::string>{
                "Zulässiger Wertebereich|Zulässiger Wertebereich:\n\rkeine Einschränkungen|48"});
  second.Tag = -1;
  QTest::mouseClick(secondEdit, Qt::RightButton);
  EXPECT_EQ(sink.Messages.size(), 1u);
}

}  // namespace
}  // namespace orb
