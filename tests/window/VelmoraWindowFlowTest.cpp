// The window as a new user goes through it: run, compare, tune, run again;
// German number input; the printout; the labels of a construction; the
// measurement dialog and the cursors of a loaded file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <fstream>
#include <string>

#include "components/OrbMessages.h"
#include "dialogs/ModalAnswers.h"
#include "identification/IdentTestSupport.h"
#include "plot/OrbRecordingCanvas.h"
#include "refine/RefineModels.h"
#include "state/VelmoraRun.h"
#include "views/qt/VelmoraPrint.h"
#include "window/ScopedEnv.h"
#include "window/VelmoraComparePage.h"
#include "window/VelmoraControllerPage.h"
#include "window/VelmoraFm.h"
#include "window/VelmoraTableLayout.h"
#include "window/VelmoraViewsBinding.h"
#include "window/fields/OrbFieldEdit.h"

namespace velmora {
namespace {

// A host run of n steps of 0.04 s on the plant, with an input step of 1 at 0.
void HostRun(TBlockState& state, const TStepModel& plant, int n = 1000) {
  for (int i = 0; i < n; ++i) {
    const double t = 0.04 * i;
    const TStepInputs inputs{1, StepResponse(plant, t), 0};
    if (i == 0)
      InitSimulation(state, 0.04L, inputs);
    else
      Simulate(state, 0.04L, inputs);
  }
  EndSimulation(state);
}

const TStepModel kPlant{TStructureKind::kPT2Tt, 1, {0.8, 4, 1, 2}};
const TStepModel kOtherPlant{TStructureKind::kPT2Tt, 1, {2.5, 2, 0.5, 1}};

class WindowFlow : public ::testing::Test {
 protected:
  WindowFlow() {
    form.resize(900, 700);
    form.show();
  }
  template <typename T>
  T* Child(const char* name) {
    T* child = form.findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name;
    return child;
  }
  void Click(const char* name) { Child<QPushButton>(name)->click(); }
  int CompareRows() { return form.ComparePage->Model().rowCount(); }
  int ControllerRows() { return form.ControllerPage->Table().rowCount(); }
  void CompareAndTune() {
    Click("AllMethodsButton");
    ASSERT_EQ(CompareRows(), 8);
    ASSERT_GT(ControllerRows(), 0);
  }
  void ExpectNothingDerived(const char* after) {
    SCOPED_TRACE(after);
    EXPECT_EQ(CompareRows(), 0);
    EXPECT_EQ(ControllerRows(), 0);
    EXPECT_FALSE(form.ControllerPage->Model());
    EXPECT_TRUE(form.ControllerPage->ModelLabel->text().startsWith("Kein Modell"));
    EXPECT_FALSE(Child<QPushButton>("CopyModelButton")->isEnabled());
    EXPECT_FALSE(form.ControllerPage->CopyButton->isEnabled());
  }

  TForm1 form;
  test::TCollectingSink messages;
  orb::TScopedMessageSink collect{&messages};
};

TEST_F(WindowFlow, VergleichAndReglerAreEmptyAfterEveryNewRecordingOrAnalysis) {
  HostRun(form.State(), kPlant);
  Click("AnalyzeButton");
  CompareAndTune();
  HostRun(form.State(), kOtherPlant);
  ExpectNothingDerived("a new run");
  CompareAndTune();

  Click("AnalyzeButton");
  ExpectNothingDerived("a new analysis");
  CompareAndTune();

  const std::string path = ::testing::TempDir() + "flow-measurement.csv";
  {
    std::ofstream file(path);
    file << "t,u,y\n";
    for (int i = 0; i < 200; ++i) file << 0.1 * i << ",1," << StepResponse(kPlant, 0.1 * i) << "\n";
  }
  form.LoadMeasurement(path);
  ASSERT_EQ(form.State().FRecTime.Count(), 200);
  ExpectNothingDerived("a loaded measurement");
  // A file that cannot be read changes nothing, the comparison of the data included.
  CompareAndTune();
  form.LoadMeasurement(path + ".missing");
  EXPECT_EQ(CompareRows(), 8);
}

TEST_F(WindowFlow, TheOscillationButtonsShowTheNewAnalysis) {
  TBlockState& state = form.State();
  const auto analyse = [&](const TStepModel& plant) {
    state.FNormTime.Clear(), state.FNormInput.Clear(), state.FNormOutput.Clear();
    for (int i = 0; i < 500; ++i) {
      state.FNormTime.Add(0.1 * i);
      state.FNormInput.Add(1);
      state.FNormOutput.Add(StepResponse(plant, 0.1 * i));
    }
    Click("AnalyzeButton");
  };
  // A damping of 0.2 rings; two lags do not.
  analyse({TStructureKind::kPT2STt, 1, {1, 0.2, 1, 0}});
  EXPECT_TRUE(Child<QRadioButton>("Type5RB")->isChecked());
  analyse(kPlant);
  EXPECT_TRUE(Child<QRadioButton>("Type4RB")->isChecked());
  EXPECT_FALSE(Child<QRadioButton>("Type5RB")->isChecked());
  EXPECT_TRUE(Child<QRadioButton>("Type1RB")->isChecked());

  // Too few samples: "unbekannt" and no gain of the last analysis.
  state.FNormTime.Clear(), state.FNormInput.Clear(), state.FNormOutput.Clear();
  Click("AnalyzeButton");
  EXPECT_TRUE(Child<QRadioButton>("Type3RB")->isChecked());
  EXPECT_EQ(Child<QLineEdit>("KSEdit")->text(), "0");
}

TEST_F(WindowFlow, ADecimalCommaTypedIntoT1GivesItsNumber) {
  HostRun(form.State(), kPlant, 750);  // 30 s
  form.SetActivePageIndex(0);
  auto* t1 = Child<QLineEdit>("t1CursorEdit");
  t1->setFocus();
  t1->selectAll();
  QTest::keyClicks(t1, "0,95");
  EXPECT_EQ(form.State().t1CursorEdit.GetValue(), 0.95L);
  Click("Button2");
  EXPECT_EQ(form.State().tStartEdit.Text(), "0.95");
  EXPECT_TRUE(messages.Messages.empty());
}

// Times carry the time unit of the recording, frequencies radians per it; a
// hint of the last run goes with the next one.
TEST_F(WindowFlow, FieldsCarryTheirUnitsAndTheStatusBelongsToTheRun) {
  const std::pair<const char*, QString> units[] = {
      {"t1CursorEdit", "s"}, {"tEndEdit", "s"},   {"dtNormEdit", "s"}, {"TuEdit", "s"},
      {"TauEdit", "s"},      {"w0Edit", "rad/s"}, {"KSEdit", ""},      {"FQSKuepfEdit", ""},
      {"In1CursorEdit", ""}, {"nEdit", ""}};
  for (const auto& [name, unit] : units)
    EXPECT_EQ(Child<orb::TFieldEdit>(name)->Unit(), unit) << name;
  // A log's time column may name another unit.
  const std::string path = ::testing::TempDir() + "flow-minutes.csv";
  {
    std::ofstream file(path);
    file << "t [min],u,y\n";
    for (int i = 0; i < 50; ++i) file << i << ",1," << StepResponse(kPlant, i) << "\n";
  }
  form.LoadMeasurement(path);
  ASSERT_EQ(form.State().FRecTime.Count(), 50);
  EXPECT_EQ(Child<orb::TFieldEdit>("tEndEdit")->Unit(), "min");
  EXPECT_EQ(Child<orb::TFieldEdit>("w0Edit")->Unit(), "rad/min");

  form.State().HintText = "Die Messung ist verrauscht";
  form.State().StatusText = "Modell in die Zwischenablage kopiert.";
  HostRun(form.State(), kPlant);
  EXPECT_TRUE(Child<QLabel>("HintPanel")->text().isEmpty());
  EXPECT_EQ(Child<orb::TFieldEdit>("tEndEdit")->Unit(), "s");
  EXPECT_EQ(Child<QLabel>("StatusPanel0")->text(), "Fertig.");
}

// The PDF's pixels: the markers in the navy and green of the screen, and a
// title line that names the page and the run.
TEST_F(WindowFlow, APrintedPageShowsTheMarkersAsOnScreenUnderATitle) {
  const QString pdftoppm = QStandardPaths::findExecutable("pdftoppm");
  const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
  if (pdftoppm.isEmpty() || pdftotext.isEmpty())
    GTEST_SKIP() << "pdftoppm and pdftotext (poppler-utils) are not installed";
  if (!QPrinterInfo::defaultPrinter().isNull()) GTEST_SKIP() << "a printer is configured";
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const TScopedEnv homeEnv("HOME", home.path());
  const TScopedEnv configEnv("XDG_CONFIG_HOME", home.filePath("config"));
  AttachViews(form);
  HostRun(form.State(), kPlant);
  form.SetActivePageIndex(1);
  QApplication::processEvents();
  form.PaintBox(2)->repaint();  // the markers come onto the plot
  Child<QToolButton>("ToolButton10")->click();
  const QDir dir(PdfFallbackDir());
  const QStringList files = dir.entryList({"Velmora-Druck-Signale-normiert-*.pdf"});
  ASSERT_EQ(files.size(), 1) << dir.absolutePath().toStdString();
  const QString pdf = dir.filePath(files[0]);

  ASSERT_EQ(
      QProcess::execute(pdftoppm, {"-r", "50", "-png", "-singlefile", pdf, home.filePath("page")}),
      0);
  const QImage page(home.filePath("page.png"));
  ASSERT_FALSE(page.isNull());
  int navy = 0, green = 0, pale = 0;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) {
      const QColor c = page.pixelColor(x, y);
      navy += c.red() < 60 && c.green() < 60 && c.blue() > 90 && c.blue() < 170;
      green += c.red() < 60 && c.green() > 90 && c.green() < 170 && c.blue() < 60;
      // The pens' own pale yellow and pink, not the pink edge of the red input.
      pale += c.red() > 220 && std::abs(c.green() - c.blue()) > 90;
    }
  EXPECT_GT(navy, 50);
  EXPECT_GT(green, 50);
  EXPECT_EQ(pale, 0);

  QProcess text;
  text.start(pdftotext, {pdf, "-"});
  ASSERT_TRUE(text.waitForFinished());
  const QString title = QString::fromUtf8(text.readAllStandardOutput());
  EXPECT_TRUE(title.contains("Velmora – Signale normiert – Simulationslauf – "))
      << title.toStdString();
}

// Naslin's two secants carry their labels once each.
TEST_F(WindowFlow, EachConstructionLabelIsDrawnOnce) {
  HostRun(form.State(), kPlant);
  Click("AnalyzeButton");
  CompareAndTune();
  const auto& rows = form.ComparePage->Model().Rows();
  int naslin = 0;
  while (rows[static_cast<size_t>(naslin)].Method != "Naslin") ++naslin;
  form.findChild<QTableView*>("CompareTable")->selectRow(naslin);
  orb::TRecordingCanvas canvas;
  form.ComparePage->PaintPlot(canvas, {0, 0, 1000, 700});
  int t1 = 0, t2 = 0;
  for (const orb::TRecordedOp& op : canvas.OfKind(orb::TRecordedKind::TextOut)) {
    t1 += op.Text == "T1";
    t2 += op.Text == "T2";
  }
  EXPECT_EQ(t1, 1);
  EXPECT_EQ(t2, 1);
}

// At the window's first size all eight rows of "Vergleich" show, ranked by
// the column beside the method; "Regler" gives its reason beside the rule;
// no header is cut.
TEST_F(WindowFlow, VergleichAndReglerAreReadableAtTheFirstSize) {
  form.resize(565, 527);
  HostRun(form.State(), kPlant);
  Click("AnalyzeButton");
  form.SetActivePageIndex(4);
  CompareAndTune();
  Click("RefineButton");
  QApplication::processEvents();
  auto* compare = Child<QTableView>("CompareTable");
  EXPECT_GE(compare->height(), FullTableHeight(*compare));
  EXPECT_EQ(compare->horizontalHeader()->logicalIndex(1), TCompareTableModel::kRefinedFqs);
  form.SetActivePageIndex(5);
  QApplication::processEvents();
  auto* controllers = Child<QTableView>("ControllerTable");
  EXPECT_EQ(controllers->horizontalHeader()->logicalIndex(2),
            controllers->model()->columnCount() - 1);
  EXPECT_EQ(
      controllers->model()->headerData(controllers->model()->columnCount() - 1, Qt::Horizontal),
      "Hinweis");
  for (QTableView* table : {compare, controllers}) {
    const QHeaderView& header = *table->horizontalHeader();
    for (int column = 0; column < header.count(); ++column) {
      const QString title = table->model()->headerData(column, Qt::Horizontal).toString();
      EXPECT_GE(header.sectionSize(column), header.fontMetrics().horizontalAdvance(title))
          << title.toStdString();
    }
  }
  EXPECT_GE(form.ControllerPage->PaintBox->height(), 150);
  // Times and frequencies name their units.
  QStringList titles;
  for (int column = 0; column < controllers->model()->columnCount(); ++column)
    titles << controllers->model()->headerData(column, Qt::Horizontal).toString();
  for (const char* title :
       {"Kp", "Tn [s]", "Tv [s]", "Ausregelzeit [s]", "ωπ [rad/s]", "ωD [rad/s]"})
    EXPECT_TRUE(titles.contains(QString::fromUtf8(title))) << title;
}

// "Messung laden…" lists the curve files' pattern once, opens where the last
// file came from, and puts both cursors on the loaded samples.
TEST_F(WindowFlow, MessungLadenRemembersItsFolderAndPutsTheCursorsOnTheData) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString path = folder.filePath("sprung.csv");
  {
    std::ofstream file(path.toStdString());
    file << "t,u,y\n";
    for (int i = 0; i < 100; ++i)
      file << 0.5 * i << ",2," << 3 * StepResponse(kPlant, 0.5 * i) << "\n";
  }
  QStringList filters;
  QString opened;
  // Answers the file dialog: takes the file, or cancels.
  const auto answer = [&](bool choose) {
    const test::TModalAnswers answers({[&, choose](QWidget& widget) {
      auto* dialog = qobject_cast<QFileDialog*>(&widget);
      ASSERT_NE(dialog, nullptr);
      filters = dialog->nameFilters();
      opened = dialog->directory().absolutePath();
      if (!choose) return dialog->reject();
      dialog->selectFile(path);
      QMetaObject::invokeMethod(dialog, "accept");
    }});
    form.LoadMeasurementClick();
  };
  answer(true);
  EXPECT_TRUE(filters.contains("Kurvendateien (*.sim *.SIM)")) << filters.join("; ").toStdString();
  ASSERT_EQ(form.State().FRecTime.Count(), 100);
  EXPECT_EQ(form.State().RecordingSource, "sprung.csv");
  answer(false);
  EXPECT_EQ(opened, QDir(folder.path()).absolutePath());

  // Cursor 2 on the last sample reads its values, not the zeros past the end.
  AttachViews(form);
  form.SetActivePageIndex(0);
  form.PaintBox(1)->repaint();
  EXPECT_EQ(form.State().In2CursorEdit.GetValue(), 2);
  EXPECT_NEAR(static_cast<double>(form.State().Out2CursorEdit.GetValue()), 3 * 0.8, 0.01);
}

}  // namespace
}  // namespace velmora
