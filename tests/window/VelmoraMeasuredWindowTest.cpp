// The window's measured-data controls: the noise field and "Glätten" on
// "Signale normiert", and the hint panel of the status bar.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "components/OrbFileIO.h"
#include "components/OrbMessages.h"
#include "identification/VelmoraIdent.h"
#include "state/VelmoraRun.h"
#include "window/VelmoraFm.h"

namespace velmora {
namespace {

// A lag of gain 2 with a deterministic disturbance of about 1 % of its height.
void RunNoisyLag(TBlockState& state) {
  for (int i = 0; i < 600; ++i) {
    const long double t = 0.05L * i;
    const TStepInputs inputs{1, 2 * (1 - std::exp(-t / 3)) + 0.02L * std::sin(2.7L * i * i), 0};
    if (i == 0)
      InitSimulation(state, 0.05L, inputs);
    else
      Simulate(state, 0.05L, inputs);
  }
  EndSimulation(state);
}

TEST(VelmoraMeasuredWindow, NoiseFieldAndGlaetten) {
  TForm1 form;
  TBlockState& state = form.State();
  auto* noise = form.findChild<QLineEdit*>("NoiseEdit");
  auto* smooth = form.findChild<QCheckBox*>("SmoothCB");
  ASSERT_NE(noise, nullptr);
  ASSERT_NE(smooth, nullptr);
  EXPECT_TRUE(noise->isReadOnly());
  EXPECT_EQ(smooth->text(), "Glätten");
  EXPECT_FALSE(smooth->isChecked());

  RunNoisyLag(state);
  EXPECT_EQ(noise->text().trimmed().toStdString(),
            state.NoiseEdit.Text().substr(state.NoiseEdit.Text().find_first_not_of(' ')));
  EXPECT_GT(state.NoiseEdit.GetValue(), 0.3);

  smooth->click();
  EXPECT_TRUE(state.SmoothCB);
  EXPECT_EQ(state.FSmoothOutput.Count(), state.FNormOutput.Count());
  smooth->click();
  EXPECT_FALSE(state.SmoothCB);
  EXPECT_EQ(state.FSmoothOutput.Count(), 0);
}

TEST(VelmoraMeasuredWindow, HintPanelShowsTheHintWithoutWideningTheWindow) {
  TForm1 form;
  form.show();
  const int width = form.width();
  auto* hint = form.findChild<QLabel*>("HintPanel");
  ASSERT_NE(hint, nullptr);
  form.State().HintText = std::string(400, 'x');
  form.StateChanged();
  QApplication::processEvents();
  EXPECT_EQ(form.width(), width);
  EXPECT_EQ(hint->toolTip().size(), 400);
  EXPECT_TRUE(hint->text().endsWith(QChar(0x2026))) << hint->text().toStdString();
}

class TBoxes : public orb::IMessageSink {
 public:
  void ShowMessageBox(const std::string& text, const std::string& caption, unsigned) override {
    Shown.push_back(caption + ": " + text);
  }
  std::vector<std::string> Shown;
};

TEST(VelmoraMeasuredWindow, MessungLadenTakesAFileAndRefusesABadOne) {
  TForm1 form;
  auto* button = form.findChild<QPushButton*>("LoadMeasurementButton");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text(), "Messung laden…");
  TBoxes boxes;
  orb::TScopedMessageSink scoped(&boxes);

  const std::string good = ::testing::TempDir() + "window-good.csv";
  std::ofstream(good) << "time,input,output\n0,0,0\n0.1,1,0.5\n0.2,1,0.8\n";
  form.LoadMeasurement(good);
  EXPECT_TRUE(boxes.Shown.empty());
  EXPECT_EQ(form.State().FRecTime.Count(), 3);

  const std::string bad = ::testing::TempDir() + "window-bad.csv";
  std::ofstream(bad) << "time,input,output\n0,0,0\n0.1,1,oops\n";
  form.LoadMeasurement(bad);
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(boxes.Shown[0].rfind("Fehler: " + bad + ": Zeile 3: „oops“ ist keine Zahl.", 0), 0u)
      << boxes.Shown[0];
  EXPECT_EQ(form.State().FRecTime.Count(), 3) << "the data before stay";
}

// A logger's export: five columns, a German decimal comma, the columns chosen
// in the dialog; then the working point found by the button.
TEST(VelmoraMeasuredWindow, MessungLadenOffersTheColumnsAndFindsTheWorkingPoint) {
  TForm1 form;
  TBoxes boxes;
  orb::TScopedMessageSink scoped(&boxes);
  const std::string log = ::testing::TempDir() + "window-log.csv";
  {
    std::ofstream out(log);
    out << "Nr;Zeit;Heizung;Temperatur;Umgebung\n";
    for (int i = 0; i < 200; ++i) {
      const double t = 0.5 * i, rise = t < 10 ? 0 : 1 - std::exp(-(t - 10) / 8);
      out << i << ";" << t << ";" << (t < 10 ? 0 : 40) << ";" << 299.53 + 12 * rise << ";21\n";
    }
  }
  std::string german;
  {
    std::ifstream in(log);
    for (char c; in.get(c);) german += c == '.' ? ',' : c;
  }
  std::ofstream(log) << german;
  bool offered = false;
  QTimer::singleShot(0, [&] {
    auto* dialog = form.findChild<QDialog*>("ColumnDialog");
    ASSERT_NE(dialog, nullptr);
    offered = true;
    auto* time = dialog->findChild<QComboBox*>("TimeColumn");
    EXPECT_EQ(time->currentText(), "2: Zeit") << "the time column is guessed by its name";
    time->setCurrentIndex(1);
    dialog->findChild<QComboBox*>("InputColumn")->setCurrentIndex(2);
    dialog->findChild<QComboBox*>("OutputColumn")->setCurrentIndex(3);
    dialog->accept();
  });
  form.LoadMeasurement(log);
  EXPECT_TRUE(offered);
  EXPECT_TRUE(boxes.Shown.empty()) << boxes.Shown.front();
  ASSERT_EQ(form.State().FRecTime.Count(), 200);
  EXPECT_EQ(form.State().FRecInput.GetValue(199), 40);

  auto* button = form.findChild<QPushButton*>("WorkingPointButton");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text(), "Arbeitspunkt automatisch");
  button->click();
  EXPECT_EQ(form.State().tStartEdit.GetValue(), 9.5L);  // the last sample before the step
  EXPECT_EQ(form.State().OutOffsetEdit.GetValue(), 299.53L)
      << "the offset as found, not as rounded";
  EXPECT_NEAR(form.State().FNormOutput[0], 0,
              2e-5f);  // within half a unit of the samples' last place
}

TEST(VelmoraMeasuredWindow, MessungLadenTakesTwoCurveFiles) {
  TForm1 form;
  TBoxes boxes;
  orb::TScopedMessageSink scoped(&boxes);
  RunNoisyLag(form.State());
  const orb::TSingleList& time = form.State().FRecTime;
  const std::string in = ::testing::TempDir() + "window-in.sim";
  const std::string out = ::testing::TempDir() + "window-out.sim";
  std::string error;
  ASSERT_TRUE(orb::WriteSimFile(in, time, form.State().FRecInput, {}, error)) << error;
  ASSERT_TRUE(orb::WriteSimFile(out, time, form.State().FRecOutput, {}, error)) << error;
  const long double last = form.State().FRecOutput.GetValue(599);

  TForm1 other;
  other.LoadMeasurement(in, out);
  EXPECT_TRUE(boxes.Shown.empty());
  ASSERT_EQ(other.State().FRecTime.Count(), 600);
  EXPECT_EQ(other.State().FRecOutput.GetValue(599), last);

  orb::TSingleList shorter;
  for (int i = 0; i < 10; ++i) shorter.AddSingle(time[i]);
  ASSERT_TRUE(orb::WriteSimFile(out, shorter, form.State().FRecOutput, {}, error)) << error;
  other.LoadMeasurement(in, out);
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_NE(boxes.Shown[0].find("verschieden lang"), std::string::npos) << boxes.Shown[0];
  EXPECT_EQ(other.State().FRecTime.Count(), 600) << "the data before stay";
}

}  // namespace
}  // namespace velmora
