// Renders every page of the block window offscreen into PNG files under
// <build>/screenshots, so a person can look at the layout:
//   ctest --test-dir <build> -R VelmoraWindowScreenshots
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTextStream>
#include <QTimer>
#include <cmath>
#include <random>

#include "compare/VelmoraCompare.h"
#include "refine/RefineModels.h"

#include "window/VelmoraFm.h"
#include "window/VelmoraHelp.h"
#include "window/VelmoraInfoDlg.h"
#include "window/VelmoraLibrary.h"
#include "window/VelmoraOptionsDlg.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

namespace {
QString Save(QWidget& widget, const QString& name) {
  QDir().mkpath("screenshots");
  const QString path = QDir("screenshots").absoluteFilePath(name + ".png");
  widget.grab().save(path);
  return path;
}
}  // namespace

TEST(VelmoraWindowScreenshots, EveryPageAndSubPage) {
  velmora::TForm1 form;
  form.show();
  for (int page = 0; page < form.PageControl1->count(); ++page) {
    form.PageControl1->setCurrentIndex(page);
    const QString path = Save(form, QString("page%1").arg(page + 1));
    const QImage image(path);
    EXPECT_EQ(image.size(), QSize(565, 527)) << path.toStdString();
  }
  form.PageControl1->setCurrentIndex(3);
  for (int sub = 1; sub < form.PageControl2->count(); ++sub) {
    form.PageControl2->setCurrentIndex(sub);
    EXPECT_FALSE(QImage(Save(form, QString("page4-%1").arg(sub + 1))).isNull());
  }
}

// The longest texts the fields can show, to see that they fit.
TEST(VelmoraWindowScreenshots, LongestFieldTexts) {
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
  EXPECT_EQ(QImage(Save(form, "long4-2")).width(), 565);
}

TEST(VelmoraWindowScreenshots, DialogsAndHelp) {
  velmora::TForm1 form;
  velmora::TVelmoraOptionsDialog options(&form);
  options.show();
  EXPECT_FALSE(QImage(Save(options, "options")).isNull());
  velmora::TVelmoraInfoDialog info(&form);
  info.show();
  EXPECT_FALSE(QImage(Save(info, "info")).isNull());
  velmora::THelpWindow help;
  help.ShowTopic(velmora::HelpFilePath(), velmora::kHelpIndexTopic);
  help.show();
  EXPECT_FALSE(QImage(Save(help, "help")).isNull());
}

// The page "Vergleich" after "Alle ermitteln" and "Optimieren" on a P-T2
// recording with dead time and 1 % noise, "Glätten" on, with the
// constructions of three methods.
TEST(VelmoraWindowScreenshots, ComparePageWithConstructions) {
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
    EXPECT_FALSE(QImage(Save(form, QString("compare-") + method)).isNull());
  }
}

// A logger's export of five columns: the column choice, then the working point
// found on "Signale original" and the normalised response.
TEST(VelmoraWindowScreenshots, LoggedStepTest) {
  const QString log = QDir::temp().absoluteFilePath("velmora-screenshot-log.csv");
  {
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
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
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QComboBox*>("InputColumn")->setCurrentIndex(2);
    dialog->findChild<QComboBox*>("OutputColumn")->setCurrentIndex(3);
    Save(*dialog, "columns");
    dialog->accept();
  });
  form.LoadMeasurement(QFile::encodeName(log).toStdString());
  ASSERT_EQ(form.State().FRecTime.Count(), 400);
  form.findChild<QPushButton*>("WorkingPointButton")->click();
  for (const int page : {0, 1}) {
    form.PageControl1->setCurrentIndex(page);
    QApplication::processEvents();
    Save(form, QString("log%1").arg(page + 1));
  }
}
