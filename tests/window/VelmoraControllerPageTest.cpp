// Page "Regler" offscreen: the model it takes from page "Vergleich", the table
// over the rows of a model, the default selection, SIMC's tc field, "Regler
// kopieren" and the plot of the selection.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

#include "components/OrbMessages.h"
#include "design/VelmoraControllerText.h"
#include "identification/IdentTestSupport.h"
#include "plot/qt/OrbQtCanvas.h"
#include "refine/RefineText.h"
#include "views/VelmoraControllerView.h"
#include "window/VelmoraComparePage.h"
#include "window/VelmoraControllerPage.h"
#include "window/VelmoraFm.h"

namespace velmora {
namespace {

// 1.5 e^(-0.8 s) / ((1 + 4 s)(1 + s)): SIMC's PI reads K = 1.5, T = 4.5, L = 1.3.
TDesignModel Model() {
  return *DesignModel({TStructureKind::kPT2Tt, 1, {1.5, 4, 1, 0.8}}, "Ormanns, optimiert");
}

int CountColour(const QImage& image, QRgb colour) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == colour;
  return n;
}

QString Cell(const TControllerPage& page, int row, int column) {
  return page.Table().index(row, column).data().toString();
}

struct ControllerPage : testing::Test {
  TForm1 form;
  TControllerPage& page = *form.ControllerPage;
  ControllerPage() {
    form.resize(900, 700);
    form.show();
    form.PageControl1->setCurrentWidget(&page);
  }
  void TypeTauC(const QString& text) {
    page.TauCEdit->setText(text);
    page.TauCEditExit();
  }
};

TEST_F(ControllerPage, WithoutAModelTheTableIsEmptyAndNothingCanBeCopied) {
  EXPECT_EQ(form.PageControl1->tabText(form.PageControl1->indexOf(&page)), "Regler");
  EXPECT_EQ(page.Table().rowCount(), 0);
  EXPECT_FALSE(page.CopyButton->isEnabled());
  EXPECT_TRUE(page.ModelLabel->text().startsWith("Kein Modell"));
  const QImage plot = page.PaintBox->grab().toImage();
  EXPECT_EQ(CountColour(plot, qRgb(255, 255, 255)), plot.width() * plot.height());
}

TEST_F(ControllerPage, EveryRuleWithSimcAndAmigoSelectedCopiedAndPlotted) {
  page.SetModel(Model());
  EXPECT_EQ(page.Table().rowCount(), 19);
  EXPECT_EQ(page.ModelLabel->text(),
            QString::fromUtf8("Modell (Ormanns, optimiert): 1.5·e^(−0.80 s) / ((1 + 4.00 s)(1 + "
                              "1.00 s))\nRegeln lesen K = 1.5, T = 4.5, L = 1.3; τc (SIMC PI) = "
                              "1.3 s, τc (SIMC PID) = 0.8 s\nRegler Kp (1 + 1/(Tn s) + Tv s), "
                              "D-Anteil auf die Regelgröße, gefiltert mit Tv/10; Zeiten in s; Ms "
                              "ungünstig für K ±10 %, T ±10 %, L ±10 %"));
  EXPECT_EQ(Cell(page, 15, 0), "SIMC");
  EXPECT_EQ(Cell(page, 15, 2), "1.154");  // 4.5 / (1.5 (1.3 + 1.3))
  EXPECT_EQ(page.SelectedRows(), (std::vector<int>{15, 16, 17, 18}));

  ASSERT_TRUE(page.CopyButton->isEnabled());
  page.CopyButton->click();
  const QString copied = QApplication::clipboard()->text();
  EXPECT_EQ(copied.toStdString(),
            ControllerText(page.Table().Rows(), page.SelectedRows(), Model().PlainLine));
  EXPECT_TRUE(copied.contains("\nSIMC\tPI\t1.15385\t4.5\t\n")) << copied.toStdString();

  const QImage plot = page.PaintBox->grab().toImage();
  for (size_t i = 0; i < 4; ++i)
    EXPECT_GT(CountColour(plot, orb::ToQColor(LoopCurveColor(i)).rgb()), 50) << i;
  EXPECT_EQ(CountColour(plot, orb::ToQColor(LoopCurveColor(4)).rgb()), 0);
  QDir().mkpath("screenshots");
  QApplication::processEvents();  // the two-line model label is laid out
  form.grab().save(QDir("screenshots").filePath("page-regler.png"));

  // u(t) below y(t): every curve drawn a second time, in the lower part.
  page.InputCheck->setChecked(true);
  const QImage both = page.PaintBox->grab().toImage();
  const auto lower = [](const QImage& image) {
    return image.copy(0, image.height() * 4 / 5, image.width(), image.height() / 5);
  };
  for (size_t i = 0; i < 4; ++i) {
    const QRgb colour = orb::ToQColor(LoopCurveColor(i)).rgb();
    EXPECT_EQ(CountColour(lower(plot), colour), 0) << i;
    EXPECT_GT(CountColour(lower(both), colour), 20) << i;
  }
  form.grab().save(QDir("screenshots").filePath("page-regler-u.png"));
}

const int kNoteColumn = static_cast<int>(ControllerColumns().size()) - 1;

TEST_F(ControllerPage, TauCRetunesSimcAndKeepsTheSelection) {
  page.SetModel(Model());
  page.SelectRows({0, 15});
  TypeTauC("2,2");
  EXPECT_EQ(Cell(page, 15, 2), "0.8571");  // 4.5 / (1.5 (2.2 + 1.3))
  EXPECT_EQ(page.SelectedRows(), (std::vector<int>{0, 15}));
  // Text that is no number loses nothing: it stays, and SIMC says why it refuses.
  TypeTauC("zwei");
  EXPECT_EQ(page.TauCEdit->text(), "zwei");
  EXPECT_EQ(Cell(page, 15, 2), "");
  EXPECT_EQ(Cell(page, 15, kNoteColumn), "Regel nicht anwendbar: τc ungültig");
  EXPECT_EQ(Cell(page, 0, 0), "ZN");
  TypeTauC("");
  EXPECT_EQ(Cell(page, 15, 2), "1.154");
}

TEST_F(ControllerPage, ANewModelKeepsTheSelectionAndNoModelEmptiesTheTable) {
  page.SetModel(Model());
  page.SelectRows({5});
  page.SetModel(DesignModel({TStructureKind::kIT1Tt, 1, {0.25, 2, 0.5}}, "Küpfmüller"));
  EXPECT_EQ(page.SelectedRows(), (std::vector<int>{5}));
  EXPECT_EQ(Cell(page, 5, kNoteColumn),
            "Regel nicht anwendbar: für Strecken ohne Ausgleich nicht definiert");
  EXPECT_TRUE(page.ModelLabel->text().contains("KI = 0.25, L = 1.5;"));
  page.SetModel(std::nullopt);
  EXPECT_EQ(page.Table().rowCount(), 0);
  EXPECT_FALSE(page.CopyButton->isEnabled());
}

// ---- Following the comparison ---------------------------------------------------

struct FollowingTheComparison : ControllerPage {
  test::TCollectingSink messages;
  orb::TScopedMessageSink collect{&messages};

  // An exact normalised P-T2-Tt response, as the first pages would leave it.
  void Record(double deadTime) {
    const TStepModel truth{TStructureKind::kPT2Tt, 1, {0.8, 4, 1, deadTime}};
    TBlockState& state = form.State();
    for (int i = 0; i < 1000; ++i) {
      const double t = 40.0 * i / 999;
      state.FNormTime.Add(t);
      state.FNormInput.Add(1);
      state.FNormOutput.Add(StepResponse(truth, t));
    }
  }
  // The comparison page has no meta-object of its own: found by name.
  TComparePage& Compare() {
    return *static_cast<TComparePage*>(form.findChild<QWidget*>("TabSheet5"));
  }
  QTableView& CompareTable() { return *form.findChild<QTableView*>("CompareTable"); }
  int CompareRowOf(const char* method) {
    const auto& rows = Compare().Model().Rows();
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].Method == method) return static_cast<int>(i);
    return -1;
  }
  void Click(const char* name) { form.findChild<QPushButton*>(name)->click(); }
};

TEST_F(FollowingTheComparison, TheBestModelFirstThenAnyRowChosen) {
  EXPECT_EQ(form.PageControl1->indexOf(&page), 5);
  Record(2);
  Click("AllMethodsButton");
  ASSERT_TRUE(page.Model());
  const TCompareRow& best = Compare().Model().Rows()[0];
  EXPECT_EQ(page.Model()->Source, MethodCaption(best.Method));
  EXPECT_EQ(page.Model()->Formula, ModelFormula(best.Model));

  Click("RefineButton");
  ASSERT_TRUE(page.Model());
  const TCompareRow& refined = Compare().Model().Rows()[0];
  ASSERT_TRUE(refined.Refined());
  EXPECT_EQ(page.Model()->Source, MethodCaption(refined.Method) + ", optimiert");
  // The refined model is the plant itself: SIMC's PI on it is robust.
  const TControllerRow& simc = page.Table().Rows()[15];
  ASSERT_TRUE(simc.Robustness && simc.Robustness->Stable);
  EXPECT_LT(simc.Robustness->Ms, 2);

  const int naslin = CompareRowOf("Naslin");
  CompareTable().selectRow(naslin);
  EXPECT_EQ(page.Model()->Source, "Naslin, optimiert");
  // A row without a model leaves the best one in use.
  CompareTable().selectRow(CompareRowOf("PT2S"));
  EXPECT_EQ(page.Model()->Source, MethodCaption(refined.Method) + ", optimiert");
}

TEST_F(FollowingTheComparison, TuTgsOwnModelIsDescribedByItsTangent) {
  // Without a dead time, so that Tg/Tu lies in Tu/Tg's table.
  Record(0);
  Click("AllMethodsButton");
  CompareTable().selectRow(CompareRowOf("TuTg"));
  ASSERT_TRUE(page.Model());
  ASSERT_EQ(page.Model()->Source, "Tu/Tg");
  TBlockState& s = form.State();
  const TFirstOrder& d = page.Model()->Plant.FirstOrder;
  EXPECT_EQ(d.T, static_cast<double>(s.TgTuTgEdit.GetValue()));
  EXPECT_EQ(d.L, static_cast<double>(s.TuTuTgEdit.GetValue()));
  EXPECT_GT(d.L, 0);  // the model itself has no dead time
  EXPECT_EQ(page.Model()->Plant.Transfer.DeadTime, 0);
}

}  // namespace
}  // namespace velmora
