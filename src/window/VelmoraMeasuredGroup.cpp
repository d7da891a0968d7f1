// The window's part of measured data: on "Signale original" "Messung laden…",
// on "Signale normiert" the noise of the normalised output and the check box
// "Glätten", in the status bar a panel for the hints the commands give on
// noisy data.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <optional>
#include <vector>

#include "components/OrbString.h"
#include "dialogs/OrbFileDlg.h"
#include "state/VelmoraMeasured.h"
#include "state/VelmoraNorm.h"
#include "window/VelmoraFm.h"
#include "window/VelmoraFormLayout.h"
#include "window/fields/OrbFieldEdit.h"

namespace velmora {

namespace {
constexpr int32_t kCurveFilesText = 1494;

// A status panel that takes the room left and never widens the window: a hint
// longer than the room ends in "…", the tooltip holds all of it.
class THintPanel : public QLabel {
 public:
  explicit THintPanel(QWidget* parent) : QLabel(parent) {
    setObjectName("HintPanel");
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  }
  void SetHint(const QString& hint) {
    hint_ = hint;
    setToolTip(hint);
    Elide();
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    Elide();
  }

 private:
  void Elide() { setText(fontMetrics().elidedText(hint_, Qt::ElideRight, contentsRect().width())); }
  QString hint_;
};
// The first column whose name contains one of the words, else the fallback.
int Guess(const std::vector<std::string>& names, std::initializer_list<const char*> words,
          int fallback) {
  for (size_t i = 0; i < names.size(); ++i)
    for (const char* word : words)
      if (QString::fromStdString(names[i]).contains(word, Qt::CaseInsensitive))
        return static_cast<int>(i);
  return fallback;
}

// "Spalten wählen": which columns hold time, input, output and the enable
// input. Returns the 1-based numbers, or nothing when the user cancels.
std::optional<std::vector<std::string>> ChooseColumns(const std::vector<std::string>& names,
                                                      QWidget* parent) {
  QDialog dialog(parent);
  dialog.setObjectName("ColumnDialog");
  dialog.setWindowTitle("Spalten wählen");
  auto* form = new QFormLayout(&dialog);
  form->addRow(new QLabel(
      QString("Die Datei hat %1 Spalten. Welche enthalten die Messung?").arg(names.size()),
      &dialog));
  QStringList items;
  for (size_t i = 0; i < names.size(); ++i)
    items << QString("%1: %2").arg(i + 1).arg(QString::fromStdString(names[i]));
  const auto addBox = [&](const char* label, const char* name, bool none, int current) {
    auto* box = new QComboBox(&dialog);
    box->setObjectName(name);
    if (none) box->addItem("(keine)");
    box->addItems(items);
    box->setCurrentIndex(current);
    form->addRow(label, box);
    return box;
  };
  QComboBox* time = addBox("Zeit", "TimeColumn", false, Guess(names, {"zeit", "time"}, 0));
  QComboBox* input = addBox("Eingang", "InputColumn", false, 1);
  QComboBox* output = addBox("Ausgang", "OutputColumn", false, 2);
  // A fourth column of exactly four is the enable input, as in a plain recording.
  QComboBox* enable = addBox("Freigabe", "EnableColumn", true, names.size() == 4 ? 4 : 0);
  auto* buttons = new QDialogButtonBox(&dialog);
  buttons->addButton("Laden", QDialogButtonBox::AcceptRole)->setDefault(true);
  buttons->addButton("Abbrechen", QDialogButtonBox::RejectRole);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  form->addRow(buttons);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  std::vector<std::string> columns;
  for (const QComboBox* box : {time, input, output})
    columns.push_back(std::to_string(box->currentIndex() + 1));
  if (enable->currentIndex() > 0) columns.push_back(std::to_string(enable->currentIndex()));
  return columns;
}
}  // namespace

QWidget* TForm1::CreateMeasuredGroup(QWidget* parent) {
  auto* group = new QGroupBox("Messdaten", parent);
  group->setObjectName("MeasuredGroupBox");
  QGridLayout* grid = Grid(group);
  QWidget* noise = FieldWidget(state_.NoiseEdit, "NoiseEdit", group);
  auto* label = new QLabel("Rauschen %", group);
  label->setBuddy(noise);
  grid->addWidget(label, 0, 0);
  grid->addWidget(noise, 0, 1);
  noise->setToolTip("Rauschen der normierten Messung in % des Endwerts");
  smoothCB_ = new QCheckBox("Glätten", group);
  smoothCB_->setObjectName("SmoothCB");
  smoothCB_->setToolTip(
      "Analyse und Verfahren lesen die geglättete Messung; FQS und mittlerer "
      "Fehler bleiben gegen die ungeglättete.");
  connect(smoothCB_, &QCheckBox::clicked, this, [this](bool checked) {
    state_.SmoothCB = checked;
    RunCommand(SmoothCBClick);
  });
  grid->addWidget(smoothCB_, 1, 0, 1, 2);
  return group;
}

QPushButton* TForm1::LoadMeasurementButton(QWidget* parent) {
  auto* button = new QPushButton("Messung laden…", parent);
  button->setObjectName("LoadMeasurementButton");
  button->setToolTip(
      "Eine aufgezeichnete Messung (Zeit, Eingang, Ausgang[, Enable] je Zeile, "
      "oder zwei Kurvendateien .SIM für Eingang und Ausgang) an die Stelle eines "
      "Simulationslaufs setzen");
  connect(button, &QPushButton::clicked, this, &TForm1::LoadMeasurementClick);
  return button;
}

void TForm1::LoadMeasurementClick() {
  // The text names its pattern already: it is listed once, in both cases.
  const std::string text = orb::LoadStringText(kCurveFilesText);
  const QString curveFiles =
      orb::QtNameFilters((text.empty() ? "Kurvendateien (*.sim)" : text) + "|*.sim;*.SIM").join("");
  // The next dialog opens where the last measurement came from.
  static QString folder = QDir::homePath();
  const QStringList paths = QFileDialog::getOpenFileNames(
      this, "Messung laden", folder,
      "Messdateien (*.csv *.txt *.dat);;" + curveFiles + ";;Alle Dateien (*)");
  if (paths.isEmpty()) return;
  folder = QFileInfo(paths[0]).path();
  std::vector<std::string> files;
  for (const QString& path : paths) files.push_back(QFile::encodeName(path).toStdString());
  if (files.size() == 1 && !IsSimFileName(files[0])) return LoadMeasurement(files[0]);
  if (files.size() != 2 || !IsSimFileName(files[0]) || !IsSimFileName(files[1])) {
    orb::MessageSink().ShowMessageBox(
        "Bitte genau eine Messdatei oder genau zwei Kurvendateien (.SIM) wählen: "
        "eine mit dem Eingangssignal, eine mit dem Ausgangssignal.",
        "Fehler", orb::kMbIconStop);
    return;
  }
  // The dialog hands the names over in no order the user can see, so the
  // user says which file holds the input.
  QMessageBox ask(QMessageBox::Question, "Messung laden",
                  "Welche Kurvendatei enthält das Eingangssignal?", QMessageBox::Cancel, this);
  ask.button(QMessageBox::Cancel)->setText("Abbrechen");
  // Two files of one name in different folders are told apart by their paths.
  const bool sameName = QFileInfo(paths[0]).fileName() == QFileInfo(paths[1]).fileName();
  const auto label = [sameName](const QString& path) {
    return sameName ? QDir::toNativeSeparators(path) : QFileInfo(path).fileName();
  };
  QAbstractButton* first = ask.addButton(label(paths[0]), QMessageBox::AcceptRole);
  QAbstractButton* second = ask.addButton(label(paths[1]), QMessageBox::AcceptRole);
  ask.setInformativeText("Die andere Datei wird als Ausgangssignal gelesen.");
  ask.exec();
  if (ask.clickedButton() == first) LoadMeasurement(files[0], files[1]);
  if (ask.clickedButton() == second) LoadMeasurement(files[1], files[0]);
}

QPushButton* TForm1::WorkingPointButton(QWidget* parent) {
  auto* button = new QPushButton("Arbeitspunkt automatisch", parent);
  button->setObjectName("WorkingPointButton");
  button->setToolTip(
      "Sprung, Zeitfenster und Offsets aus den aufgezeichneten Signalen ermitteln: die "
      "Offsets sind die Mittelwerte vor dem Sprung, das Fenster reicht bis zur nächsten "
      "Änderung des Eingangs");
  connect(button, &QPushButton::clicked, this, [this] { RunCommand(WorkingPointButtonClick); });
  return button;
}

void TForm1::LoadMeasurement(const std::string& path) {
  TLogOptions options;
  const std::vector<std::string> names = MeasurementColumns(path);
  if (names.size() > 3) {
    const auto columns = ChooseColumns(names, this);
    if (!columns) return;
    options.Columns = *columns;
  }
  RunCommand([&path, &options](TBlockState& state) {
    const std::string error = LoadMeasurementFile(state, path, options);
    if (!error.empty()) orb::MessageSink().ShowMessageBox(error, "Fehler", orb::kMbIconStop);
  });
}

void TForm1::LoadMeasurement(const std::string& inputPath, const std::string& outputPath) {
  RunCommand([&inputPath, &outputPath](TBlockState& state) {
    const std::string error = LoadMeasurementFiles(state, inputPath, outputPath);
    if (!error.empty()) orb::MessageSink().ShowMessageBox(error, "Fehler", orb::kMbIconStop);
  });
}

void TForm1::AddHintPanel() {
  hintPanel_ = new THintPanel(StatusBar1);
  StatusBar1->addWidget(hintPanel_, 1);
}

void TForm1::ShowMeasuredState() {
  smoothCB_->setChecked(state_.SmoothCB);
  static_cast<THintPanel*>(hintPanel_)->SetHint(QString::fromStdString(state_.HintText));
}

}  // namespace velmora
