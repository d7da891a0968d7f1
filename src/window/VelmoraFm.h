// The block window: toolbar, four pages with their plots and fields, status
// bar, and the window's own commands (closing, options, info, help).
//
// The window owns the block state and only shows and edits it: every number
// lives in the state's fields, every toggle and caption in the state. What the
// plots draw and how the curve menu and the print button act is attached by
// the views through the hooks below.
#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <vector>

#include "state/VelmoraState.h"
#include "window/VelmoraMessageBox.h"
#include "window/VelmoraPaintBox.h"

class QAction;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QStatusBar;
class QTabWidget;
class QToolBar;
class QToolButton;

namespace orb {
class TFieldEdit;
class TNumericEdit;
}  // namespace orb

namespace velmora {

struct TMethod;

class TComparePage;
class TControllerPage;
class THelpWindow;

// Window states as the system file stores them.
enum : int { kWindowNormal = 0, kWindowMinimised = 1, kWindowMaximised = 2 };

class TForm1 : public QWidget, public IBlockView {
 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  TBlockState& State() { return state_; }

  // Place and size as the system file keeps them: left and top of the frame,
  // width and height of the window.
  int Left() const { return x(); }
  int Top() const { return y(); }
  int Width() const { return width(); }
  int Height() const { return height(); }
  void SetLeft(int left);
  void SetTop(int top);
  void SetWidth(int width);
  void SetHeight(int height);
  int WindowStateCode() const;
  void SetWindowStateCode(int code);  // codes other than 0, 1, 2 are ignored
  int ActivePageIndex() const;
  void SetActivePageIndex(int index);  // an index outside the pages is ignored

  void ShowNormal();
  void Minimise();
  void RepaintAll() { Repaint(kAllPaintBoxes); }

  // The state's view.
  void Repaint(unsigned paintBoxes) override;
  void StateChanged() override;
  // Empties "Vergleich", and with it "Regler".
  void ResultsCleared() override;

  // PaintBox1 to PaintBox4.
  TPaintBox* PaintBox(int number) const { return paintBoxes_.at(number - 1); }

  // Event handlers of the window's own commands.
  void FormCreate();
  void FormDestroy();
  void CommonAxisCBClick();
  void InNormCBClick();
  void ToolButton11Click();
  void Optionen2Click();
  void Info2Click();
  void ToolButton12Click();
  // "Messung laden…": the file dialog, then LoadMeasurement; for two curve
  // files a question which of them holds the input.
  void LoadMeasurementClick();
  // Puts the recording file in place of a run, its columns chosen first when
  // it has more than three; a bad file is told in a message box and changes
  // nothing.
  void LoadMeasurement(const std::string& path);
  // The same for two curve files: the input's and the output's.
  void LoadMeasurement(const std::string& inputPath, const std::string& outputPath);

  // Attached by the views: the print button, and the curve menu with the index
  // of the clicked item (0 "Eingangssignal original" ... 4 "Ausgangssignal Modell").
  std::function<void()> OnPrint;
  std::function<void(int item)> OnSaveCurve;

  QWidget* BottomPanel = nullptr;
  QToolBar* ToolBar1 = nullptr;
  QTabWidget* PageControl1 = nullptr;
  QTabWidget* PageControl2 = nullptr;
  QStatusBar* StatusBar1 = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QList<QPixmap> ImageList1;
  THelpWindow* HelpWindow = nullptr;          // created on first use
  TComparePage* ComparePage = nullptr;        // page "Vergleich"
  TControllerPage* ControllerPage = nullptr;  // page "Regler"

 protected:
  void closeEvent(QCloseEvent* event) override;  // FormClose

 private:
  void CreateToolBar();
  QToolButton* AddToolButton(const char* name, const char* hint, int image);
  void CreateStatusBar();
  QWidget* CreateOriginalPage();
  QWidget* CreateNormalisedPage();
  QWidget* CreateAnalysisPage();
  QWidget* CreateIdentificationPage();
  // The sub-pages of "Identifikation", built from the method table.
  QWidget* CreateMethodPage(int index);
  QWidget* MethodGroup(const TMethod& method, int columns);
  QScrollArea* PlotArea(int number, QWidget* page);
  QWidget* FieldWidget(const char* name, QWidget* parent);
  QWidget* FieldWidget(orb::TNumericEdit& field, const char* name, QWidget* parent);
  // The measured-data group of "Signale normiert" and the hint panel of the
  // status bar (VelmoraMeasuredGroup.cpp).
  QWidget* CreateMeasuredGroup(QWidget* parent);
  void AddHintPanel();
  void ShowMeasuredState();
  QPushButton* LoadMeasurementButton(QWidget* parent);
  QPushButton* WorkingPointButton(QWidget* parent);
  QRadioButton* Radio(const char* name, const char* caption, QButtonGroup* group, QWidget* parent);
  // Each field's unit in the recording's time unit.
  void ShowUnits();
  void RunCommand(const std::function<void(TBlockState&)>& command);

  TBlockState state_;
  TWindowMessageSink messageSink_;
  std::array<TPaintBox*, 4> paintBoxes_{};
  QToolButton *toolButton6_ = nullptr, *toolButton4_ = nullptr, *toolButton5_ = nullptr,
              *toolButton11_ = nullptr;
  QLabel *statusPanel0_ = nullptr, *statusPanel1_ = nullptr;
  std::array<QRadioButton*, 5> typeRadios_{};  // Type1RB .. Type5RB
  QCheckBox* icb_ = nullptr;
  QCheckBox* smoothCB_ = nullptr;
  QLabel* hintPanel_ = nullptr;
  QPushButton* analyzeButton_ = nullptr;
  std::vector<std::pair<QPushButton*, TButtonState*>> methodButtons_;
  std::vector<orb::TFieldEdit*> fieldWidgets_;
};

}  // namespace velmora
