// velmora-screenshots [FOLDER]: renders every page of the block window, its
// dialogs and help into PNG files in FOLDER (default "screenshots"), so a
// person can look at the layout; offscreen where there is no display. Exit
// status 1 when an image could not be written.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTextStream>
#include <QTimer>
#include <cmath>
#include <iostream>
#include <random>

#include "compare/VelmoraCompare.h"
#include "plot/qt/OrbOffscreen.h"
#include "plot/qt/OrbPlainStyle.h"
#include "refine/RefineModels.h"

#include "window/VelmoraFm.h"
#include "window/VelmoraHelp.h"
#include "window/VelmoraInfoDlg.h"
#include "window/VelmoraLibrary.h"
#include "window/VelmoraOptionsDlg.h"
#include "window/VelmoraViewsBinding.h"

namespace {

QString gFolder = "screenshots";
bool gFailed = false;

// Writes the widget as FOLDER/name.png and names the file on standard output.
void Save(QWidget& widget, const QString& name) {
  const QString path = QDir(gFolder).absoluteFilePath(name + ".png");
  const bool saved = QDir().mkpath(gFolder) && widget.grab().save(path);
  std::cout << (saved ? "" : "not written: ") << path.toStdString() << '\n';
  gFailed |= !saved;
}

void EveryPageAndSubPage() {
  velmora::TForm1 form;
  form.show();
  for (int page = 0; page < form.PageControl1->count(); ++page) {
    form.PageControl1->setCurrentIndex(page);
    Save(form, QString("page%1").arg(page + 1));
  }
  form.PageControl1->setCurrentIndex(3);
  for (int sub = 1; sub < form.PageControl2->count(); ++sub) {
    form.PageControl2->setCurrentIndex(sub);
    Save(form, QString("page4-%1").arg(sub + 1));
  }
}

// The longest texts the fields can show, to see that they fit.
void LongestFieldTexts() {
  velmora::TForm1 form;
  form.show();
  for (const auto& [name, field] : form.State().Fields()) {
    if (auto* real = dynamic_cast<orb::TRealEdit*>(field)) real->SetValue(-1.23456789e-123L);
  }
  form.State().nEdit.SetValue(-99);
  const QString names[] = {"long1", "long2", "long3", "long4"};
  for (int page = 0; page < 4; ++page) {
    form.PageControl1->setCurrentIndex(page);
    Save(form, names[page]);
  }
  form.PageControl2->setCurrentIndex(1);
  Save(form, "long4-2");
}

void DialogsAndHelp() {
  velmora::TForm1 form;
  velmora::TVelmoraOptionsDialog options(&form);
  options.show();
  Save(options, "options");
  velmora::TVelmoraInfoDialog info(&form);
  info.show();
  Save(info, "info");
  velmora::THelpWindow help;
  help.ShowTopic(velmora::HelpFilePath(), velmora::kHelpIndexTopic);
  help.show();
  Save(help, "help");
}

// The page "Vergleich" after "Alle ermitteln" and "Optimieren" on a P-T2
// recording with dead time and 1 % noise, "Glätten" on, with the
// constructions of three methods.
void ComparePageWithConstructions() {
  velmora::TForm1 form;
  form.resize(900, 700);
  form.show();
  velmora::TBlockState& state = form.State();
  const velmora::TStepModel plant{velmora::TStructureKind::kPT2Tt, 1, {0.8, 4, 1, 2}};
  std::mt19937 rng(3);
  std::normal_distribution<double> noise(0, 0.008);
  for (int i = 0; i < 1500; ++i) {
    const double t = 40.0 * i / 1499;
    state.FNormTime.Add(t);
    state.FNormInput.Add(1);
    state.FNormOutput.Add(velmora::StepResponse(plant, t) + noise(rng));
  }
  form.findChild<QCheckBox*>("SmoothCB")->click();
  form.SetActivePageIndex(4);
  form.findChild<QPushButton*>("AllMethodsButton")->click();
  form.findChild<QPushButton*>("RefineButton")->click();
  auto* table = form.findChild<QTableView*>("CompareTable");
  for (const char* method : {"Kuepfmueller", "PTn", "Ormanns"}) {
    for (int row = 0; row < table->model()->rowCount(); ++row)
      if (table->model()->index(row, 0).data().toString() ==
          QString::fromStdString(velmora::MethodCaption(method)))
        table->selectRow(row);
    QApplication::processEvents();
    Save(form, QString("compare-") + method);
  }
}

// Tells what went wrong and marks the run failed.
void Fail(const std::string& what) {
  std::cerr << "velmora-screenshots: " << what << '\n';
  gFailed = true;
}

// "Vergleich" with eight refined methods and "Regler" with its nineteen rows,
// at the window's first size and at the smallest its layout allows; run under
// a window manager (Xvfb and openbox) for the frames a user sees.
void ComparisonAndControllersAtTheFirstAndTheSmallestSize() {
  velmora::TForm1 form;
  velmora::AttachViews(form);
  form.show();
  velmora::TBlockState& state = form.State();
  const velmora::TStepModel plant{velmora::TStructureKind::kPT2Tt, 1, {0.8, 4, 1, 2}};
  for (int i = 0; i < 1000; ++i) {
    const double t = 40.0 * i / 999;
    state.FNormTime.Add(t);
    state.FNormInput.Add(1);
    state.FNormOutput.Add(velmora::StepResponse(plant, t));
  }
  form.SetActivePageIndex(4);
  form.findChild<QPushButton*>("AllMethodsButton")->click();
  form.findChild<QPushButton*>("RefineButton")->click();
  if (form.findChild<QTableView*>("CompareTable")->model()->rowCount() != 8)
    return Fail("Vergleich does not show eight rows");
  if (form.findChild<QTableView*>("ControllerTable")->model()->rowCount() != 19)
    return Fail("Regler does not show nineteen rows");
  const struct {
    const char* Name;
    QSize Size;
  } sizes[] = {{"default", QSize(565, 527)}, {"minimum", form.minimumSizeHint()}};
  for (const auto& size : sizes) {
    form.resize(size.Size);
    for (int page : {3, 4, 5}) {
      form.SetActivePageIndex(page);
      QApplication::processEvents();
      Save(form, QString("readable-%1-page%2").arg(size.Name).arg(page + 1));
    }
  }
}

// A logger's export of five columns: the column choice, then the working point
// found on "Signale original" and the normalised response.
void LoggedStepTest() {
  const QString log = QDir::temp().absoluteFilePath("velmora-screenshot-log.csv");
  {
    QFile file(log);
    if (!file.open(QIODevice::WriteOnly)) return Fail("cannot write " + log.toStdString());
    QTextStream out(&file);
    out << "Nr;Zeit;Heizung;Temperatur;Umgebung\n";
    for (int i = 0; i < 400; ++i) {
      const double t = 0.5 * i, rise = t < 20 ? 0 : 1 - std::exp(-(t - 22) / 25);
      const double y = 299.53 + 12 * std::max(rise, 0.0) + 0.05 * std::sin(1.7 * i * i);
      out << QString("%1;%2;%3;%4;21\n")
                 .arg(i)
                 .arg(t)
                 .arg(t < 20 ? 0 : 40)
                 .arg(y, 0, 'f', 3)
                 .replace('.', ',');
    }
  }
  velmora::TForm1 form;
  form.show();
  QTimer::singleShot(0, [&] {
    auto* dialog = form.findChild<QDialog*>("ColumnDialog");
    if (!dialog) return Fail("the column dialog did not open");
    dialog->findChild<QComboBox*>("InputColumn")->setCurrentIndex(2);
    dialog->findChild<QComboBox*>("OutputColumn")->setCurrentIndex(3);
    Save(*dialog, "columns");
    dialog->accept();
  });
  form.LoadMeasurement(QFile::encodeName(log).toStdString());
  if (form.State().FRecTime.Count() != 400) return Fail("the log was not read");
  form.findChild<QPushButton*>("WorkingPointButton")->click();
  for (const int page : {0, 1}) {
    form.PageControl1->setCurrentIndex(page);
    QApplication::processEvents();
    Save(form, QString("log%1").arg(page + 1));
  }
}

}  // namespace

int main(int argc, char** argv) {
  orb::OffscreenWithoutDisplay();
  QApplication app(argc, argv);
  orb::UsePlainStyle();
  if (argc > 1) gFolder = QString::fromLocal8Bit(argv[1]);
  EveryPageAndSubPage();
  LongestFieldTexts();
  DialogsAndHelp();
  ComparePageWithConstructions();
  LoggedStepTest();
  ComparisonAndControllersAtTheFirstAndTheSmallestSize();
  return gFailed ? 1 : 0;
}
