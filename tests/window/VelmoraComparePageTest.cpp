// The page "Vergleich" offscreen: its buttons run the comparison without a
// message box, the table ranks and marks, the plot paints, the clipboard gets
// the model's texts; the print button prints this page's plot and page "Regler"'s.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "components/OrbMessages.h"
#include "identification/IdentTestSupport.h"
#include "refine/RefineArx.h"
#include "refine/RefineCases.h"
#include "refine/RefineModels.h"
#include "views/qt/VelmoraPrint.h"
#include "window/ScopedEnv.h"
#include "window/VelmoraComparePage.h"
#include "window/VelmoraFm.h"
#include "window/VelmoraViewsBinding.h"

namespace velmora {
namespace {

class ComparePage : public ::testing::Test {
 protected:
  ComparePage() { form.show(); }
  // A normalised recording as the window's first pages would leave it.
  void Record(const TStepModel& truth, int n, double duration) {
    TBlockState& state = form.State();
    for (int i = 0; i < n; ++i) {
      const double t = duration * i / (n - 1);
      state.FNormTime.Add(t);
      state.FNormInput.Add(1);
      state.FNormOutput.Add(StepResponse(truth, t));
    }
  }
  // The page has no meta-object of its own: found by name.
  TComparePage& Page() {
    return *static_cast<TComparePage*>(form.findChild<QWidget*>("TabSheet5"));
  }
  void Click(const char* name) { form.findChild<QPushButton*>(name)->click(); }

  TForm1 form;
  test::TCollectingSink messages;
  orb::TScopedMessageSink collect{&messages};
};

TEST_F(ComparePage, IsTheFifthPageAndTheSystemFilesPageFour) {
  EXPECT_EQ(form.PageControl1->tabText(4), "Vergleich");
  form.SetActivePageIndex(4);
  EXPECT_EQ(form.ActivePageIndex(), 4);
  EXPECT_EQ(form.PageControl1->currentWidget(), &Page());
}

TEST_F(ComparePage, ButtonsRankRefineAndCopyWithoutMessageBoxes) {
  Record({TStructureKind::kPT2Tt, 1, {0.8, 4, 1, 2}}, 1000, 40);
  form.SetActivePageIndex(4);
  Click("AllMethodsButton");
  EXPECT_TRUE(messages.Messages.empty());
  const TCompareTableModel& model = Page().Model();
  ASSERT_EQ(model.rowCount(), 8);
  EXPECT_TRUE(model.data(model.index(0, 0), Qt::FontRole).value<QFont>().bold());
  EXPECT_FALSE(model.data(model.index(1, 0), Qt::FontRole).isValid());
  EXPECT_EQ(Page().SelectedRow(), 0);
  EXPECT_FALSE(model.data(model.index(0, TCompareTableModel::kRefined), Qt::DisplayRole).isValid());
  // P-T2S finds no oscillation: its row comes last with the method's message.
  const int last = model.rowCount() - 1;
  EXPECT_FALSE(model.data(model.index(last, TCompareTableModel::kMessages), Qt::DisplayRole)
                   .toString()
                   .isEmpty());
  EXPECT_FALSE(
      model.data(model.index(last, TCompareTableModel::kModel), Qt::DisplayRole).isValid());

  Click("RefineButton");
  EXPECT_TRUE(messages.Messages.empty());
  ASSERT_TRUE(model.Rows().front().Refined());
  EXPECT_LT(model.Rows().front().BestFit().FQS, 1e-6);
  EXPECT_TRUE(model.data(model.index(0, TCompareTableModel::kRefined), Qt::DisplayRole).isValid());
  for (size_t i = 1; i < model.Rows().size(); ++i)
    if (model.Rows()[i].HasModel) {
      EXPECT_LE(model.Rows()[i - 1].BestFit().FQS, model.Rows()[i].BestFit().FQS);
    }

  form.findChild<QWidget*>("PaintBox5")->grab();  // paints every curve and the construction
  Click("CopyModelButton");
  const QString text = QGuiApplication::clipboard()->text();
  EXPECT_TRUE(text.startsWith("G(s) = ")) << text.toStdString();
  EXPECT_TRUE(text.contains("tf(") && text.contains("scipy.signal.lti")) << text.toStdString();
  // The other pages show what the methods left in the state.
  EXPECT_EQ(form.State().StatusText, "Modell in die Zwischenablage kopiert.");
}

TEST_F(ComparePage, FlatRecordingGivesRowsWithMessagesAndNothingToCopy) {
  TBlockState& state = form.State();
  for (int i = 0; i < 200; ++i) {
    state.FNormTime.Add(0.1 * i);
    state.FNormInput.Add(1);
    state.FNormOutput.Add(0);
  }
  Click("RefineButton");  // runs every method first
  EXPECT_TRUE(messages.Messages.empty());
  const TCompareTableModel& model = Page().Model();
  ASSERT_EQ(model.rowCount(), 8);
  for (int row = 0; row < model.rowCount(); ++row)
    EXPECT_FALSE(model.data(model.index(row, TCompareTableModel::kMessages), Qt::DisplayRole)
                     .toString()
                     .isEmpty());
  EXPECT_FALSE(model.data(model.index(0, 0), Qt::FontRole).isValid());
  EXPECT_FALSE(form.findChild<QPushButton*>("CopyModelButton")->isEnabled());
  form.findChild<QWidget*>("PaintBox5")->grab();
}

// A PRBS recording: the methods refuse, the ARX rows carry their intervals, and
// a second recording of the same plant loaded for validation fills its column.
TEST_F(ComparePage, ArxRowsShowIntervalsAndValidation) {
  const TStepModel plant{TStructureKind::kPT2Tt, 1, {0.8, 2.5, 0.9, 1.2}};
  const auto rec =
      test::RecordDriven(plant, test::MakeInput(test::TInputKind::kPrbs, 600, 30), 0.05);
  TBlockState& state = form.State();
  for (size_t i = 0; i < rec.Time.size(); ++i) {
    state.FNormTime.Add(rec.Time[i]);
    state.FNormInput.Add(rec.Input[i]);
    state.FNormOutput.Add(rec.Output[i]);
  }
  form.SetActivePageIndex(4);
  Click("RefineButton");
  const TCompareTableModel& model = Page().Model();
  ASSERT_GT(model.rowCount(), 8);
  EXPECT_EQ(model.Rows().front().Method, kArxMethod);
  EXPECT_TRUE(model.data(model.index(0, TCompareTableModel::kInterval), Qt::DisplayRole)
                  .toString()
                  .contains("T2 ±"));
  EXPECT_EQ(
      model.data(model.index(model.rowCount() - 1, TCompareTableModel::kMessages), Qt::DisplayRole),
      QString(kNotSingleStepText));

  QTemporaryDir dir;
  const QString path = dir.filePath("validation.csv");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  const auto other =
      test::RecordDriven(plant, test::MakeInput(test::TInputKind::kThreeSteps, 600), 0.05);
  for (size_t i = 0; i < other.Time.size(); ++i)
    file.write(QString("%1,%2,%3\n")
                   .arg(other.Time[i])
                   .arg(other.Input[i])
                   .arg(other.Output[i], 0, 'g', 9)
                   .toUtf8());
  file.close();
  Page().LoadValidation(QFile::encodeName(path).toStdString());
  EXPECT_TRUE(messages.Messages.empty());
  const QString fit =
      model.data(model.index(0, TCompareTableModel::kValidation), Qt::DisplayRole).toString();
  EXPECT_TRUE(fit.startsWith("100.0 %") || fit.startsWith("99.9")) << fit.toStdString();
  form.findChild<QWidget*>("PaintBox5")->grab();

  Page().LoadValidation(QFile::encodeName(dir.filePath("missing.csv")).toStdString());
  EXPECT_EQ(messages.Messages.size(), 1u);  // the reader's error, the old validation kept
  EXPECT_EQ(model.data(model.index(0, TCompareTableModel::kValidation), Qt::DisplayRole).toString(),
            fit);
}

// Only the normalised recording is there: the original signals would print a
// blank page, without a font, where these pages print axes and legends.
TEST_F(ComparePage, PrintingVergleichAndReglerPrintsTheirOwnPlots) {
  if (!QPrinterInfo::defaultPrinter().isNull()) GTEST_SKIP() << "a printer is configured";
  // A home of its own without user folders: the PDFs go into its Documents.
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const TScopedEnv homeEnv("HOME", home.path());
  const TScopedEnv configEnv("XDG_CONFIG_HOME", home.filePath("config"));
  const QDir dir(PdfFallbackDir());
  ASSERT_TRUE(dir.absolutePath().startsWith(home.path())) << dir.absolutePath().toStdString();

  AttachViews(form);
  form.resize(900, 700);
  Record({TStructureKind::kPT2Tt, 1, {0.8, 4, 1, 2}}, 1000, 40);
  form.SetActivePageIndex(4);
  Click("AllMethodsButton");
  ASSERT_EQ(Page().SelectedRow(), 0);

  const struct {
    int Page;
    const char* Name;
  } cases[] = {{4, "Vergleich"}, {5, "Regler"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    form.SetActivePageIndex(c.Page);
    form.findChild<QToolButton*>("ToolButton10")->click();
    const QStringList files = dir.entryList({QString("Velmora-Druck-%1-*.pdf").arg(c.Name)});
    ASSERT_EQ(files.size(), 1) << dir.entryList().join(", ").toStdString();
    const std::string path = dir.filePath(files[0]).toStdString();
    EXPECT_EQ(form.State().StatusText, "Kein Drucker – gedruckt in " + path);
    QFile pdf(dir.filePath(files[0]));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray contents = pdf.readAll();
    EXPECT_TRUE(contents.startsWith("%PDF"));
    EXPECT_TRUE(contents.contains("/FontFile")) << "the page's plot, not a blank page";
  }
  EXPECT_TRUE(messages.Messages.empty());
}

}  // namespace
}  // namespace velmora
