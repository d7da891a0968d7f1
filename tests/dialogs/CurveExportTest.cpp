// The curve export offscreen: the project dialog, the save dialog, saving with
// and without the project dialog, and the five items of the curve menu.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "components/OrbConfig.h"
#include "components/OrbFileIO.h"
#include "components/OrbMessages.h"
#include "components/OrbString.h"
#include "dialogs/OrbFileDlg.h"
#include "dialogs/OrbProjInfoDlg.h"
#include "dialogs/OrbSaveSimFile.h"
#include "dialogs/VelmoraCurveExport.h"
#include "state/VelmoraCurves.h"
#include "state/VelmoraNorm.h"
#include "state/VelmoraRun.h"

#include "dialogs/ModalAnswers.h"

namespace {

namespace fs = std::filesystem;
using orb::TProjectInfo;
using velmora::test::TModalAnswers;

struct TMessage {
  std::string Text, Caption;
  unsigned Flags;
};

class TCollector : public orb::IMessageSink {
 public:
  void ShowMessageBox(const std::string& text, const std::string& caption,
                      unsigned flags) override {
    Messages.push_back({text, caption, flags});
  }
  std::vector<TMessage> Messages;
};

TModalAnswers::TAction ChooseFile(const fs::path& path) {
  return [path](QWidget& dialog) {
    auto* files = dynamic_cast<orb::TOrbSaveDialog*>(&dialog);
    ASSERT_NE(files, nullptr) << "expected the save dialog";
    EXPECT_EQ(files->nameFilters(), QStringList("Kurvendateien (*.sim *.SIM)"));
    files->selectFile(QString::fromStdString(path.string()));
    files->accept();
  };
}

void Cancel(QWidget& dialog) {
  qobject_cast<QDialog*>(&dialog)->reject();
}

// Edits the project name in the project dialog, then confirms or cancels.
TModalAnswers::TAction ProjectDialog(const char* name, bool confirm) {
  return [name, confirm](QWidget& dialog) {
    auto* project = dynamic_cast<orb::TProjectInfoDialog*>(&dialog);
    ASSERT_NE(project, nullptr) << "expected the project dialog";
    project->Edit1->setText(name);
    (confirm ? project->OKButton : project->CancelButton)->click();
  };
}

std::vector<std::string> Lines(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string text(std::istreambuf_iterator<char>(in), {});
  std::vector<std::string> lines;
  for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos;
       start = end + 2)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

std::string SampleLine(long double t, long double v) {
  return orb::FormatSimNumber(t) + " " + orb::FormatSimNumber(v);
}

class CurveExport : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(orb::LoadStringLibrary(VELMORA_STRING_LIBRARY));
    dir_ = fs::temp_directory_path() /
           ("velmora-export-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    orb::FamilySettings = orb::TFamilySettings();
    fs::remove_all(dir_);
  }
  // A recording of four steps of width 0.5: input 1, output 2 t.
  void Record(velmora::TBlockState& state) {
    for (int k = 0; k < 4; ++k) {
      const velmora::TStepInputs inputs{1, 2 * 0.5L * k, 0};
      if (k == 0)
        velmora::InitSimulation(state, 0.5L, inputs);
      else
        velmora::Simulate(state, 0.5L, inputs);
    }
    velmora::EndSimulation(state);
  }
  fs::path dir_;
  TCollector messages_;
  orb::TScopedMessageSink sink_{&messages_};
};

TEST_F(CurveExport, ProjectDialogShowsAndStoresTheDescription) {
  TProjectInfo info;
  info.Comments = {"eins", "", "drei", "", ""};
  info.Author = "Bäcker";
  orb::TProjectInfoDialog dialog(nullptr, info);
  EXPECT_EQ(dialog.windowTitle(), "Projekt-Information");
  EXPECT_EQ(dialog.Memo1->toPlainText(), "eins\n\ndrei\n\n");
  EXPECT_EQ(dialog.Memo1->textCursor().position(), 0);
  EXPECT_EQ(dialog.Edit2->text(), "Bäcker");

  dialog.Memo1->setPlainText("a\nb\nc\nd\ne\nf\ng");
  dialog.Edit1->setText("Ofen");
  dialog.Edit3->setText("Labor");
  dialog.OKButtonClick();
  EXPECT_EQ(info.Comments, (std::array<std::string, 5>{"a", "b", "c", "d", "e"}));
  EXPECT_EQ(info.ProjectName, "Ofen");
  EXPECT_EQ(info.Department, "Labor");

  dialog.Memo1->setPlainText("nur eine");
  dialog.OKButtonClick();
  EXPECT_EQ(info.Comments, (std::array<std::string, 5>{"nur eine", "", "", "", ""}));
}

TEST_F(CurveExport, SaveDialogFilterAndMissingFolder) {
  // Patterns the description names already are not repeated.
  const std::pair<const char*, QStringList> filters[] = {
      {"Kurvendateien (*.sim) (*.sim)|*.SIM", {"Kurvendateien (*.sim *.SIM)"}},
      {"Kurvendateien (*.sim)|*.sim", {"Kurvendateien (*.sim)"}},
      {"Daten (neu)|*.dat", {"Daten (neu) (*.dat)"}},
      {"A|*.a;*.b|B|*.c", {"A (*.a *.b)", "B (*.c)"}},
  };
  for (const auto& [family, expected] : filters) EXPECT_EQ(orb::QtNameFilters(family), expected);

  orb::TOrbSaveDialog dialog(nullptr);
  EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
  EXPECT_FALSE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
  dialog.selectFile(QString::fromStdString((dir_ / "fehlt" / "kurve.SIM").string()));
  dialog.accept();
  EXPECT_NE(dialog.result(), QDialog::Accepted);
  ASSERT_EQ(messages_.Messages.size(), 1u);
  EXPECT_NE(messages_.Messages[0].Text.find("existiert nicht"), std::string::npos);
}

// Whatever the project dialog does, the file is written; only OK changes the
// description. Without AutoInfoSave the dialog does not appear.
TEST_F(CurveExport, SaveSimFileWithAndWithoutTheProjectDialog) {
  struct Row {
    const char* name;
    bool autoInfoSave;
    bool confirm;
    const char* projectLine;
    size_t dialogs;
  };
  const Row rows[] = {
      {"confirmed", true, true, "! Ofen", 2},
      {"cancelled", true, false, "! ", 2},
      {"AutoInfoSave off", false, true, "! ", 1},
  };
  orb::TSingleList time, values;
  time.Add(0), time.Add(0.5), values.Add(1.5), values.Add(-2);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    orb::FamilySettings.AutoInfoSave = row.autoInfoSave;
    const fs::path path = dir_ / (std::string(row.name) + ".SIM");
    TModalAnswers answers({ChooseFile(path), ProjectDialog("Ofen", row.confirm)});
    TProjectInfo info;
    std::string fileName = "*.SIM";
    EXPECT_TRUE(orb::SaveSimFile(nullptr, time, values, true, info, fileName));
    EXPECT_EQ(answers.Answered(), row.dialogs);
    EXPECT_EQ(fileName, path.string());
    const std::vector<std::string> lines = Lines(path);
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[5], row.projectLine);
    EXPECT_EQ(lines[9], " 5.00000000000000E-0001 -2.00000000000000E+0000");
  }
  EXPECT_TRUE(messages_.Messages.empty());
}

// The dialog opens in the documents folder, then where the last curve went.
TEST_F(CurveExport, SaveDialogStartsInTheDocumentsFolderThenTheLastOne) {
  orb::FamilySettings.AutoInfoSave = false;
  EXPECT_EQ(orb::TOrbSaveDialog(nullptr).directory().absolutePath(),
            QDir(orb::DocumentsFolder()).absolutePath());
  TModalAnswers answers({ChooseFile(dir_ / "erste.SIM")});
  TProjectInfo info;
  std::string fileName = "*.SIM";
  ASSERT_TRUE(
      orb::SaveSimFile(nullptr, orb::TSingleList(), orb::TSingleList(), true, info, fileName));
  EXPECT_EQ(orb::TOrbSaveDialog(nullptr).directory().absolutePath(),
            QDir(QString::fromStdString(dir_.string())).absolutePath());
}

TEST_F(CurveExport, NameWithoutExtensionGetsSim) {
  orb::FamilySettings.AutoInfoSave = false;
  TModalAnswers answers({ChooseFile(dir_ / "kurve")});
  TProjectInfo info;
  std::string fileName = "*.SIM";
  EXPECT_TRUE(
      orb::SaveSimFile(nullptr, orb::TSingleList(), orb::TSingleList(), true, info, fileName));
  EXPECT_EQ(fileName, (dir_ / "kurve.SIM").string());
  EXPECT_TRUE(fs::exists(dir_ / "kurve.SIM"));
}

TEST_F(CurveExport, CancelledSaveDialogWritesNothing) {
  TModalAnswers answers({Cancel, ProjectDialog("Ofen", true)});
  TProjectInfo info;
  std::string fileName = "*.SIM";
  EXPECT_FALSE(
      orb::SaveSimFile(nullptr, orb::TSingleList(), orb::TSingleList(), true, info, fileName));
  EXPECT_EQ(answers.Answered(), 1u);
  EXPECT_EQ(fileName, "*.SIM");
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(CurveExport, FailedWriteIsReported) {
  const fs::path path = dir_ / "fehlt" / "kurve.SIM";
  TProjectInfo info;
  std::string fileName = path.string();
  EXPECT_FALSE(
      orb::SaveSimFile(nullptr, orb::TSingleList(), orb::TSingleList(), false, info, fileName));
  ASSERT_EQ(messages_.Messages.size(), 1u);
  EXPECT_EQ(messages_.Messages[0].Flags, orb::kMbIconStop);
  EXPECT_NE(messages_.Messages[0].Text.find(path.string()), std::string::npos);
  EXPECT_NE(messages_.Messages[0].Text.find("Der Ordner existiert nicht"), std::string::npos);
}

TEST_F(CurveExport, MenuWithoutRecordingSaysSo) {
  velmora::TBlockState state;
  TModalAnswers answers({ChooseFile(dir_ / "x.SIM")});
  velmora::Eingangssignaloriginal1Click(state, 0, nullptr);
  QApplication::processEvents();
  EXPECT_EQ(answers.Answered(), 0u);
  ASSERT_EQ(messages_.Messages.size(), 1u);
  EXPECT_EQ(messages_.Messages[0].Text, "Es liegen keine Daten vor.");
  EXPECT_EQ(messages_.Messages[0].Flags, orb::kMbIconStop);
}

// Each item writes its own pair of lists; the model curve, shorter than its
// time list, only as far as it goes.
TEST_F(CurveExport, MenuItemsChooseTheirLists) {
  velmora::TBlockState state;
  Record(state);
  state.tStartEdit.SetValue(0.5);
  state.InOffsetEdit.SetValue(0.25);
  state.OutOffsetEdit.SetValue(1);
  velmora::Normalise(state);
  state.FModelOutput.Add(7), state.FModelOutput.Add(8);
  const std::vector<std::vector<std::string>> expected = {
      {SampleLine(0, 1), SampleLine(0.5, 1), SampleLine(1, 1), SampleLine(1.5, 1)},
      {SampleLine(0, 0), SampleLine(0.5, 1), SampleLine(1, 2), SampleLine(1.5, 3)},
      {SampleLine(0, 0.75), SampleLine(0.5, 0.75), SampleLine(1, 0.75)},
      {SampleLine(0, 0), SampleLine(0.5, 1), SampleLine(1, 2)},
      {SampleLine(0, 7), SampleLine(0.5, 8)},
  };
  for (int item = 0; item < velmora::kCurveCount; ++item) {
    const velmora::TCurve curve = velmora::CurveMenuItem(state, item);
    SCOPED_TRACE(curve.Caption);
    const fs::path path = dir_ / (std::string(curve.Name) + ".SIM");
    TModalAnswers answers({ChooseFile(path), ProjectDialog("", true)});
    velmora::Eingangssignaloriginal1Click(state, item, nullptr);
    const std::vector<std::string> lines = Lines(path);
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 8, lines.end()), expected[item]);
  }
  EXPECT_TRUE(messages_.Messages.empty());
}

// The project dialog of the next save shows what the last one was given.
TEST_F(CurveExport, TheProjectInformationIsKeptFromOneSaveToTheNext) {
  velmora::TBlockState state;
  Record(state);
  const TModalAnswers::TAction seesOfen = [](QWidget& dialog) {
    auto* project = dynamic_cast<orb::TProjectInfoDialog*>(&dialog);
    ASSERT_NE(project, nullptr) << "expected the project dialog";
    EXPECT_EQ(project->Edit1->text(), "Ofen");
    project->OKButton->click();
  };
  TModalAnswers answers({ChooseFile(dir_ / "first.SIM"), ProjectDialog("Ofen", true),
                         ChooseFile(dir_ / "second.SIM"), seesOfen});
  velmora::Eingangssignaloriginal1Click(state, 0, nullptr);
  velmora::Eingangssignaloriginal1Click(state, 1, nullptr);
  EXPECT_EQ(answers.Answered(), 4u);
  const std::vector<std::string> lines = Lines(dir_ / "second.SIM");
  ASSERT_GE(lines.size(), 8u);
  EXPECT_EQ(lines[5], "! Ofen");
}

TEST_F(CurveExport, NormalisedOutputAfterIcbIsTheDifferenceQuotient) {
  orb::FamilySettings.AutoInfoSave = false;
  velmora::TBlockState state;
  Record(state);
  state.ICB = true;
  velmora::Button2Click(state, 0);
  const fs::path path = dir_ / "quotient.SIM";
  TModalAnswers answers({ChooseFile(path)});
  velmora::Eingangssignaloriginal1Click(state, 3, nullptr);
  const std::vector<std::string> lines = Lines(path);
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[8], " 0.00000000000000E+0000  0.00000000000000E+0000");
  for (int i = 9; i < 12; ++i) EXPECT_EQ(lines[i].substr(24), " 2.00000000000000E+0000");
}

}  // namespace
