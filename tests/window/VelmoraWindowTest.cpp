// The block window offscreen: what a fresh window shows, closing, the dialogs,
// the help window, and the wiring of widgets to the block state.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest/QTest>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "identification/VelmoraMethods.h"
#include "window/VelmoraFm.h"
#include "window/VelmoraHelp.h"
#include "window/VelmoraInfoDlg.h"
#include "window/VelmoraLibrary.h"
#include "window/VelmoraOptionsDlg.h"

using velmora::TForm1;

namespace {
template <typename T = QWidget>
T* Child(const QWidget& parent, const char* name) {
  T* child = parent.findChild<T*>(name);
  EXPECT_NE(child, nullptr) << name;
  return child;
}

// Runs `act` on the modal dialog that the next call opens.
void OnModalDialog(std::function<void(QWidget&)> act) {
  QTimer::singleShot(0, [act] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    act(*dialog);
  });
}

// Visible widgets under `root` that overlap a sibling or stick out of their parent.
std::vector<std::string> Overlaps(const QWidget& root) {
  std::vector<std::string> found;
  const QList<QWidget*> children = root.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  for (int i = 0; i < children.size(); ++i) {
    const QWidget* a = children[i];
    if (!a->isVisible() || a->isWindow()) continue;
    // What a scroll area shows may be larger than its viewport: it scrolls.
    const auto* area = qobject_cast<const QAbstractScrollArea*>(root.parentWidget());
    const bool scrolled = area && area->viewport() == &root;
    if (!scrolled && !root.rect().contains(a->geometry()))
      found.push_back(a->objectName().toStdString() + " outside " +
                      root.objectName().toStdString());
    for (int j = i + 1; j < children.size(); ++j) {
      const QWidget* b = children[j];
      if (b->isVisible() && !b->isWindow() && a->geometry().intersects(b->geometry()))
        found.push_back(a->objectName().toStdString() + "/" + a->metaObject()->className() +
                        " over " + b->objectName().toStdString() + "/" +
                        b->metaObject()->className());
    }
    const std::vector<std::string> inner = Overlaps(*a);
    found.insert(found.end(), inner.begin(), inner.end());
  }
  return found;
}

const char* const kMethodButtons[] = {"KuepfmuellerButton", "StrejcButton",    "PT1T2TuTgButton",
                                      "NaslinButton",       "OrmannsButton",   "PTnButton",
                                      "PT2SButton",         "ThalLarsenButton"};
}  // namespace

TEST(VelmoraWindow, EveryMethodOfTheTableHasItsGroupAndButtonOnItsPage) {
  using namespace velmora;
  TForm1 form;
  for (const TMethod& method : Methods()) {
    SCOPED_TRACE(method.Name);
    auto* button = Child<QPushButton>(form, method.Fields.ButtonName);
    ASSERT_NE(button, nullptr);
    auto* group = qobject_cast<QGroupBox*>(button->parentWidget());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->title(), method.GroupTitle);
    EXPECT_TRUE(form.PageControl2->widget(method.Page)->isAncestorOf(group));
    ForEachMethodField(method.Fields, [&](const TResultField& result) {
      EXPECT_EQ(Child<QLineEdit>(*group, result.Field.Name)->parentWidget(), group);
    });
  }
}

TEST(VelmoraWindow, FreshWindowShowsTheStartState) {
  TForm1 form;
  EXPECT_EQ(form.windowTitle(), "Velmora");
  EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
  form.show();
  // As the system file's lines 2 to 5 read them; setting them back changes nothing.
  EXPECT_EQ(QRect(form.Left(), form.Top(), form.Width(), form.Height()), QRect(406, 189, 565, 527));
  form.SetLeft(form.Left());
  form.SetTop(form.Top());
  form.SetWidth(form.Width());
  form.SetHeight(form.Height());
  EXPECT_EQ(QRect(form.Left(), form.Top(), form.Width(), form.Height()), QRect(406, 189, 565, 527));
  EXPECT_EQ(form.PageControl1->tabText(form.PageControl1->currentIndex()), "Identifikation");
  for (const char* name : kMethodButtons) {
    SCOPED_TRACE(name);
    const auto* button = Child<QPushButton>(form, name);
    EXPECT_EQ(button->text(), "Ermitteln");
    EXPECT_FALSE(button->isEnabled());
  }
  EXPECT_TRUE(Child<QPushButton>(form, "AnalyzeButton")->isEnabled());
  for (const auto& [name, field] : form.State().Fields()) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Child<QLineEdit>(form, name)->text(),
              std::string_view(name) == "nEdit" ? "0" : "0.00");
  }
  EXPECT_EQ(Child<QLabel>(form, "StatusPanel0")->text(), "Fertig.");
  EXPECT_FALSE(Child<QLabel>(form, "StatusPanel1")->text().isEmpty());
  for (const char* name : {"ToolButton6", "ToolButton4", "ToolButton5", "ToolButton11"})
    EXPECT_TRUE(Child<QToolButton>(form, name)->isChecked()) << name;
  EXPECT_TRUE(Child<QRadioButton>(form, "Type3RB")->isChecked());
  EXPECT_FALSE(Child<QCheckBox>(form, "ICB")->isChecked());
}

TEST(VelmoraWindow, ToolbarHoldsTheTwelveButtonsInOrder) {
  TForm1 form;
  struct TRow {
    const char* Name;
    const char* Hint;  // empty for a separator
    bool Checkable;
  };
  const TRow rows[] = {
      {"ToolButton6", "Gemeinsame Ordinate für Original-Signale", true},
      {"ToolButton4", "Eingangssignal unter 'Signale normiert' anzeigen", true},
      {"ToolButton5", "Ausgangssignal unter 'Signale normiert' anzeigen", true},
      {"ToolButton11", "Messcursor ein/aus", true},
      {"ToolButton7", "", false},
      {"ToolButton10", "Drucken", false},
      {"ToolButton1", "Kurve speichern", false},
      {"ToolButton8", "", false},
      {"ToolButton2", "Optionen", false},
      {"ToolButton9", "", false},
      {"ToolButton3", "Über Velmora", false},
      {"ToolButton12", "Online-Hilfe", false},
  };
  for (const QPixmap& image : form.ImageList1) EXPECT_EQ(image.size(), QSize(22, 22));
  const QList<QAction*> actions = form.ToolBar1->actions();
  ASSERT_EQ(actions.size(), std::size(rows));
  for (int i = 0; i < actions.size(); ++i) {
    SCOPED_TRACE(rows[i].Name);
    if (!*rows[i].Hint) {
      EXPECT_TRUE(actions[i]->isSeparator());
      EXPECT_EQ(actions[i]->objectName(), rows[i].Name);
      continue;
    }
    const auto* button = qobject_cast<QToolButton*>(form.ToolBar1->widgetForAction(actions[i]));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->objectName(), rows[i].Name);
    EXPECT_EQ(button->toolTip(), rows[i].Hint);
    EXPECT_EQ(button->isCheckable(), rows[i].Checkable);
    EXPECT_EQ(button->iconSize(), QSize(22, 22));
  }
  QStringList items;
  for (const QAction* item : form.PopupMenu1->actions()) items << item->text();
  EXPECT_EQ(items, QStringList({"Eingangssignal original", "Ausgangssignal original",
                                "Eingangssignal normiert", "Ausgangssignal normiert",
                                "Ausgangssignal Modell"}));
  EXPECT_EQ(Child<QToolButton>(form, "ToolButton1")->menu(), form.PopupMenu1);
}

TEST(VelmoraWindow, PagesCarryTheirCaptionsAndLabels) {
  TForm1 form;
  QStringList pages, subPages;
  for (int i = 0; i < form.PageControl1->count(); ++i) pages << form.PageControl1->tabText(i);
  for (int i = 0; i < form.PageControl2->count(); ++i) subPages << form.PageControl2->tabText(i);
  EXPECT_EQ(pages, QStringList({"Signale original", "Signale normiert", "Analyse", "Identifikation",
                                "Vergleich", "Regler"}));
  EXPECT_EQ(subPages, QStringList({"P-T1-Tt", "P-T1-T2-(Tt)", "P-Tn", "P-T2S", "P-T3-Tt"}));
  // A few labels by the field they name, with their exact blanks.
  const std::pair<const char*, const char*> labels[] = {
      {"t1CursorEdit", "t1 ="},   {"InOffsetEdit", "In Offset ="},
      {"InEdit", "In    ="},      {"OutEdit", "Out    ="},
      {"TuEdit", "Tt = Tu  ="},   {"MeanErrorTLEdit", "Mittl. Fehler  ="},
      {"T2TLEdit", "T2 = T3  ="}, {"y2y1NormEdit", "y2/y1 ="},
  };
  for (const auto& [field, text] : labels) {
    SCOPED_TRACE(field);
    const QLabel* found = nullptr;
    for (const QLabel* label : form.findChildren<QLabel*>())
      if (label->buddy() && label->buddy()->objectName() == field) found = label;
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->text(), text);
  }
  EXPECT_EQ(Child<QLabel>(form, "InLabelInfinity")->text(), "∞");
  EXPECT_EQ(Child<QLabel>(form, "OutLabelInfinity")->text(), "∞");
  EXPECT_TRUE(Child<QLineEdit>(form, "FQSKuepfEdit")->isReadOnly());
  EXPECT_TRUE(Child<QLineEdit>(form, "tStartEdit")->isReadOnly());
  EXPECT_FALSE(Child<QLineEdit>(form, "TuEdit")->isReadOnly());
}

TEST(VelmoraWindow, ClosingMinimisesAndKeepsTheData) {
  TForm1 form;
  form.show();
  form.State().TuEdit.SetValue(1.5L);
  const QString shown = Child<QLineEdit>(form, "TuEdit")->text();
  EXPECT_FALSE(form.close());
  EXPECT_TRUE(form.isMinimized());
  EXPECT_EQ(form.WindowStateCode(), velmora::kWindowMinimised);
  form.ShowNormal();
  EXPECT_EQ(form.WindowStateCode(), velmora::kWindowNormal);
  EXPECT_EQ(Child<QLineEdit>(form, "TuEdit")->text(), shown);
  EXPECT_EQ(form.State().TuEdit.Text(), shown.toStdString());
}

TEST(VelmoraWindow, OptionsDialogChangesTheOptionOnlyOnOk) {
  struct TRow {
    const char* Name;
    bool Before;
    bool Accept;
    bool After;
  };
  for (const TRow& row :
       {TRow{"cancel keeps off", false, false, false}, TRow{"cancel keeps on", true, false, true},
        TRow{"ok turns on", false, true, true}, TRow{"ok turns off", true, true, false}}) {
    SCOPED_TRACE(row.Name);
    TForm1 form;
    form.State().FEnableInput = row.Before;
    bool shownChecked = !row.Before;
    OnModalDialog([&](QWidget& dialog) {
      EXPECT_EQ(dialog.windowTitle(), "Optionen");
      auto* check = Child<QCheckBox>(dialog, "EnableCB");
      shownChecked = check->isChecked();
      EXPECT_EQ(check->text(), "Enable-Eingang aktiv");
      check->click();
      Child<QPushButton>(dialog, row.Accept ? "OKBtn" : "CancelBtn")->click();
    });
    form.Optionen2Click();
    EXPECT_EQ(shownChecked, row.Before);
    EXPECT_EQ(form.State().FEnableInput, row.After);
  }
}

TEST(VelmoraWindow, InfoDialogShowsTheLibraryVersion) {
  TForm1 form;
  QString version;
  OnModalDialog([&](QWidget& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "Info");
    EXPECT_EQ(Child<QLabel>(dialog, "ModuleLabel")->text(), "Velmora");
    version = Child<QLabel>(dialog, "VersionLabel")->text();
    static_cast<QDialog&>(dialog).accept();
  });
  form.Info2Click();
  EXPECT_EQ(version, EXPECTED_VERSION);
  EXPECT_EQ(velmora::LibraryVersion(), EXPECTED_VERSION);
}

TEST(VelmoraWindow, HelpOpensTheGuideAtItsIndex) {
  TForm1 form;
  Child<QToolButton>(form, "ToolButton12")->click();
  ASSERT_NE(form.HelpWindow, nullptr);
  EXPECT_TRUE(form.HelpWindow->isVisible());
  const QUrl source = form.HelpWindow->Browser->source();
  EXPECT_EQ(source.toLocalFile(), velmora::HelpFilePath());
  EXPECT_EQ(source.fragment(), "HAUPT_INDEX");
  const QString text = form.HelpWindow->Browser->toPlainText();
  for (const char* topic : {"Signale original", "Normierung", "Küpfmüller", "Strejc", "Tu/Tg",
                            "Naslin", "Ormanns", "P-Tn", "P-T2S", "Thal-Larsen"})
    EXPECT_TRUE(text.contains(topic)) << topic;
}

TEST(VelmoraWindow, HelpReportsAMissingFile) {
  velmora::THelpWindow help;
  EXPECT_FALSE(help.ShowTopic("/nonexistent/Velmora.html", "HAUPT_INDEX"));
  const QString text = help.Browser->toPlainText();
  EXPECT_TRUE(text.contains("nicht gefunden")) << text.toStdString();
  EXPECT_TRUE(text.contains("/nonexistent/Velmora.html"));
}

TEST(VelmoraWindow, MessageSinkStaysWhileAnyWindowLives) {
  orb::IMessageSink* const before = &orb::MessageSink();
  auto* first = new TForm1;
  auto* second = new TForm1;
  orb::IMessageSink* const qtSink = &orb::MessageSink();
  EXPECT_NE(qtSink, before);
  EXPECT_NE(dynamic_cast<velmora::TQtMessageSink*>(qtSink), nullptr);
  delete first;  // not in the order of creation
  EXPECT_EQ(&orb::MessageSink(), qtSink);
  delete second;
  EXPECT_EQ(&orb::MessageSink(), before);
}

TEST(VelmoraWindow, NormButtonTakesTheCursorIntoTheWindow) {
  TForm1 form;
  velmora::TBlockState& state = form.State();
  for (int i = 0; i <= 8; ++i) {
    state.FRecTime.Add(0.25L * i);
    state.FRecInput.Add(i);
    state.FRecOutput.Add(i);
  }
  state.tEndEdit.SetValue(2);
  auto* cursor = Child<QLineEdit>(form, "t1CursorEdit");
  cursor->setFocus();
  cursor->selectAll();
  QTest::keyClicks(cursor, "0.5");
  EXPECT_EQ(state.t1CursorEdit.Text(), "0.5");
  Child<QPushButton>(form, "Button2")->click();
  EXPECT_EQ(Child<QLineEdit>(form, "tStartEdit")->text().toStdString(), state.tStartEdit.Text());
  EXPECT_DOUBLE_EQ(static_cast<double>(state.tStartEdit.GetValue()), 0.5);
  EXPECT_EQ(state.FNormTime.Count(), 7);

  Child<QCheckBox>(form, "ICB")->click();
  EXPECT_TRUE(state.ICB);
  EXPECT_EQ(form.PageControl2->tabText(0), "I-T1-Tt");
  EXPECT_EQ(form.PageControl2->tabText(4), "I-T3-Tt");
  Child<QCheckBox>(form, "ICB")->click();
  EXPECT_EQ(form.PageControl2->tabText(1), "P-T1-T2-(Tt)");
}

namespace {
class TCollector : public orb::IMessageSink {
 public:
  void ShowMessageBox(const std::string& text, const std::string&, unsigned) override {
    Texts.push_back(text);
  }
  std::vector<std::string> Texts;
};
}  // namespace

TEST(VelmoraWindow, AnalysisEnablesTheMethodsAndAMethodFillsItsFields) {
  TForm1 form;
  TCollector messages;
  orb::TScopedMessageSink collect(&messages);
  velmora::TBlockState& state = form.State();
  // A first-order lag with dead time 1 and time constant 2, sampled every 0.1.
  for (int i = 0; i < 300; ++i) {
    const double t = 0.1 * i;
    state.FNormTime.Add(t);
    state.FNormInput.Add(1);
    state.FNormOutput.Add(t < 1 ? 0 : 1 - std::exp(-(t - 1) / 2));
  }
  Child<QPushButton>(form, "AnalyzeButton")->click();
  EXPECT_TRUE(messages.Texts.empty()) << messages.Texts.front();
  EXPECT_TRUE(Child<QRadioButton>(form, "Type1RB")->isChecked());
  for (const char* name : kMethodButtons) EXPECT_TRUE(Child<QPushButton>(form, name)->isEnabled());
  Child<QPushButton>(form, "StrejcButton")->click();
  EXPECT_EQ(Child<QLineEdit>(form, "T1Edit")->text().toStdString(), state.T1Edit.Text());
  EXPECT_NEAR(static_cast<double>(state.T1Edit.GetValue()), 2.0, 0.1);
}

TEST(VelmoraWindow, RadioButtonsAndTogglesFollowTheState) {
  TForm1 form;
  velmora::TBlockState& state = form.State();
  Child<QRadioButton>(form, "Type1RB")->click();
  EXPECT_TRUE(state.Type1RB);
  EXPECT_FALSE(state.Type3RB);
  Child<QRadioButton>(form, "Type5RB")->click();
  EXPECT_TRUE(state.Type5RB);

  Child<QToolButton>(form, "ToolButton4")->click();
  EXPECT_FALSE(state.ToolButton4Down);

  // The state changed from outside shows without running any click handler.
  int paints = 0;
  form.PaintBox(1)->OnPaint = [&](QPainter&) { ++paints; };
  state.ToolButton6Down = false;
  state.CheckOscillation(4);
  state.StatusText = "Rechne...";
  state.KuepfmuellerButton.Enabled = true;
  state.TgEdit.Enabled = false;
  state.Changed();
  EXPECT_FALSE(Child<QLineEdit>(form, "TgEdit")->isEnabled());
  EXPECT_FALSE(Child<QToolButton>(form, "ToolButton6")->isChecked());
  EXPECT_TRUE(Child<QRadioButton>(form, "Type4RB")->isChecked());
  EXPECT_FALSE(Child<QRadioButton>(form, "Type5RB")->isChecked());
  EXPECT_EQ(Child<QLabel>(form, "StatusPanel0")->text(), "Rechne...");
  EXPECT_TRUE(Child<QPushButton>(form, "KuepfmuellerButton")->isEnabled());
  EXPECT_EQ(paints, 0);
}

TEST(VelmoraWindow, PaintBoxesRouteTheirEvents) {
  TForm1 form;
  form.resize(565, 527);
  form.PageControl1->setCurrentIndex(0);
  form.show();
  velmora::TPaintBox* box = form.PaintBox(1);
  EXPECT_EQ(box->objectName(), "PaintBox1");
  int paints = 0;
  QPoint down, up;
  box->OnPaint = [&](QPainter&) { ++paints; };
  box->OnMouseDown = [&](QMouseEvent& e) { down = e.position().toPoint(); };
  box->OnMouseUp = [&](QMouseEvent& e) { up = e.position().toPoint(); };
  box->grab();
  EXPECT_GE(paints, 1);
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(20, 30));
  EXPECT_EQ(down, QPoint(20, 30));
  EXPECT_EQ(up, QPoint(20, 30));
}

TEST(VelmoraWindow, PlaceSizeStateAndPageForTheSystemFile) {
  TForm1 form;
  form.show();
  form.SetLeft(-40);
  form.SetTop(12);
  form.SetWidth(600);
  form.SetHeight(540);
  EXPECT_EQ(form.Left(), -40);
  EXPECT_EQ(form.Top(), 12);
  EXPECT_EQ(form.Width(), 600);
  EXPECT_EQ(form.Height(), 540);
  form.SetActivePageIndex(1);
  EXPECT_EQ(form.ActivePageIndex(), 1);
  form.SetActivePageIndex(9);
  EXPECT_EQ(form.ActivePageIndex(), 1);
  form.SetWindowStateCode(velmora::kWindowMaximised);
  EXPECT_EQ(form.WindowStateCode(), velmora::kWindowMaximised);
  form.SetWindowStateCode(7);
  EXPECT_EQ(form.WindowStateCode(), velmora::kWindowMaximised);
  form.SetWindowStateCode(velmora::kWindowNormal);
  EXPECT_EQ(form.WindowStateCode(), velmora::kWindowNormal);
}

// Gap between the end of each shown label's text and its field, by label.
std::map<const QLabel*, int> LabelGaps(const TForm1& form) {
  std::map<const QLabel*, int> gaps;
  for (const QLabel* label : form.findChildren<QLabel*>()) {
    const QWidget* field = label->buddy();
    if (!field || !field->isVisible()) continue;
    // Where the text ends, whatever room the label has been given.
    const int textEnd =
        label->alignment() & Qt::AlignRight
            ? label->contentsRect().right()
            : label->contentsRect().left() + label->fontMetrics().horizontalAdvance(label->text());
    gaps[label] =
        field->mapTo(&form, QPoint(0, 0)).x() - label->mapTo(&form, QPoint(textEnd, 0)).x();
  }
  return gaps;
}

// At its smallest and at a large size no label, field or button covers
// another on any page, and labels keep their distance to their fields.
TEST(VelmoraWindow, NothingOverlapsAtTheMinimumSizeOrMaximised) {
  TForm1 form;
  form.show();
  EXPECT_GT(form.minimumWidth(), 0);
  EXPECT_LE(form.minimumSize().width(), 565);
  EXPECT_LE(form.minimumSize().height(), 527);
  const auto eachPage = [&form](const std::function<void(const std::string&)>& check) {
    for (int page = 0; page < 4; ++page) {
      form.PageControl1->setCurrentIndex(page);
      for (int sub = 0; sub < (page == 3 ? form.PageControl2->count() : 1); ++sub) {
        if (page == 3) form.PageControl2->setCurrentIndex(sub);
        QApplication::processEvents();
        check(std::to_string(page) + "." + std::to_string(sub));
      }
    }
  };
  std::map<std::string, std::map<const QLabel*, int>> gapsAtDesignSize;
  eachPage([&](const std::string& page) { gapsAtDesignSize[page] = LabelGaps(form); });
  for (QSize size : {QSize(400, 320), QSize(1600, 1200)}) {
    form.resize(size);
    eachPage([&](const std::string& page) {
      SCOPED_TRACE(testing::Message() << size.width() << " wide, page " << page);
      EXPECT_EQ(Overlaps(form), std::vector<std::string>());
      EXPECT_EQ(LabelGaps(form), gapsAtDesignSize[page]);
    });
  }
}

// Each cursor and marker field shows its text in the colour of its line.
TEST(VelmoraWindow, CursorAndMarkerFieldsTakeTheColoursOfTheirLines) {
  TForm1 form;
  const QColor navy(0, 0, 0x80), green(0, 0x80, 0);
  const std::pair<const char*, QColor> rows[] = {
      {"t1CursorEdit", navy},      {"In1CursorEdit", navy},    {"Out1CursorEdit", navy},
      {"t1CursorNormEdit", navy},  {"y1CursorNormEdit", navy}, {"t2CursorEdit", green},
      {"In2CursorEdit", green},    {"Out2CursorEdit", green},  {"t2CursorNormEdit", green},
      {"y2CursorNormEdit", green}, {"dtCursorEdit", QColor()}, {"dtNormEdit", QColor()},
  };
  const QColor plain = form.palette().color(QPalette::Text);
  for (const auto& [name, colour] : rows)
    EXPECT_EQ(Child<QLineEdit>(form, name)->palette().color(QPalette::Text),
              colour.isValid() ? colour : plain)
        << name;
}

// Qt's own dialogs and buttons speak German once a window exists.
TEST(VelmoraWindow, QtsStandardTextsAreGerman) {
  TForm1 form;
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), "Suchen in:");
  EXPECT_NE(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");
}

// A long status text, such as where a print went, is shown whole: the panel
// grows and its tooltip holds the text.
TEST(VelmoraWindow, StatusPanelGrowsForALongText) {
  TForm1 form;
  form.show();
  const std::string text =
      "Kein Drucker – gedruckt in /home/benutzer/Dokumente/"
      "Velmora-Druck-Identifikation-20261224-140000.pdf";
  form.State().StatusText = text;
  form.StateChanged();
  QApplication::processEvents();
  auto* panel = Child<QLabel>(form, "StatusPanel0");
  EXPECT_EQ(panel->toolTip().toStdString(), text);
  EXPECT_GT(panel->width(), 75);
  form.State().StatusText = "Fertig.";
  form.StateChanged();
  QApplication::processEvents();
  EXPECT_GE(panel->width(), 75);
}

// The help window opens whole on the screen, above the block window.
TEST(VelmoraWindow, HelpWindowOpensOnTheScreen) {
  TForm1 form;
  form.show();
  form.ToolButton12Click();
  ASSERT_NE(form.HelpWindow, nullptr);
  EXPECT_TRUE(form.HelpWindow->windowFlags() & Qt::WindowStaysOnTopHint);
  const QRect screen = form.HelpWindow->screen()->availableGeometry();
  EXPECT_TRUE(screen.contains(form.HelpWindow->frameGeometry()))
      << form.HelpWindow->frameGeometry().x() << "," << form.HelpWindow->frameGeometry().y();
}
