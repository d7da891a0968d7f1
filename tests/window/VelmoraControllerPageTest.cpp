// Page "Regler" offscreen: the table over the rows of a model, the default
// selection, SIMC's tc field, "Regler kopieren" and the plot of the selection.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

#include "design/VelmoraControllerText.h"
#include "plot/qt/OrbQtCanvas.h"
#include "views/VelmoraControllerView.h"
#include "views/qt/VelmoraViewsQt.h"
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
    AttachViews(form);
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
                              "1.00 s))\nRegeln lesen K = 1.5, T = 4.5, L = 1.3"));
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
}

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
  EXPECT_EQ(Cell(page, 15, 14), "Regel nicht anwendbar: τc ungültig");
  EXPECT_EQ(Cell(page, 0, 0), "ZN");
  TypeTauC("");
  EXPECT_EQ(Cell(page, 15, 2), "1.154");
}

TEST_F(ControllerPage, ANewModelKeepsTheSelectionAndNoModelEmptiesTheTable) {
  page.SetModel(Model());
  page.SelectRows({2});
  page.SetModel(DesignModel({TStructureKind::kIT1Tt, 1, {0.25, 2, 0.5}}, "Küpfmüller"));
  EXPECT_EQ(page.SelectedRows(), (std::vector<int>{2}));
  EXPECT_EQ(Cell(page, 2, 14), "Regel nicht anwendbar: Strecke ohne Ausgleich");
  EXPECT_TRUE(page.ModelLabel->text().endsWith("KI = 0.25, L = 1.5"));
  page.SetModel(std::nullopt);
  EXPECT_EQ(page.Table().rowCount(), 0);
  EXPECT_FALSE(page.CopyButton->isEnabled());
}

}  // namespace
}  // namespace velmora

// The clipboard and the widgets need the application.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
