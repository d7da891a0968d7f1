#include "window/VelmoraFm.h"

#include "dialogs/VelmoraCurveExport.h"
#include "state/VelmoraCurves.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

#include "identification/VelmoraIdent.h"
#include "plot/qt/OrbPlainStyle.h"
#include "state/VelmoraMethodFields.h"
#include "state/VelmoraNorm.h"
#include "window/VelmoraComparePage.h"
#include "window/VelmoraControllerPage.h"
#include "window/VelmoraDesktop.h"
#include "window/VelmoraFmLook.h"
#include "window/VelmoraFormLayout.h"
#include "window/VelmoraHelp.h"
#include "window/VelmoraImages.h"
#include "window/VelmoraInfoDlg.h"
#include "window/VelmoraLibrary.h"
#include "window/VelmoraOptionsDlg.h"
#include "window/fields/OrbFieldEdit.h"

namespace velmora {

namespace {
// A label with an infinity sign drawn over the blanks after its first word, as
// in "In∞ =": the label keeps its own text, the sign is a label of its own.
class TInfinityLabel : public QLabel {
 public:
  TInfinityLabel(const char* name, const QString& text, const QString& word, QWidget* parent)
      : QLabel(text, parent), word_(word), sign_(new QLabel(QStringLiteral("∞"), this)) {
    setObjectName(name);
    sign_->setObjectName(QString(name) + "Infinity");
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    const int x = contentsRect().left() + fontMetrics().horizontalAdvance(word_) + 1;
    sign_->adjustSize();
    sign_->move(x, (height() - sign_->height()) / 2 + 2);
  }

 private:
  QString word_;
  QLabel* sign_;
};

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint) {
  InstallGermanQtTexts();
  orb::PaintPlain(*this);
  setObjectName("Form1");
  setWindowTitle("Velmora");
  setWindowIcon(BlockIcon());
  // The window was laid out for a small Arial-sized face.
  QFont face("Liberation Sans");
  face.setPixelSize(11);
  setFont(face);
  // Placed as it is read back for the system file: frame position, client size.
  move(406, 189);
  resize(565, 527);
  ImageList1 = ToolbarImages();

  BottomPanel = new QWidget(this);
  BottomPanel->setObjectName("BottomPanel");
  auto* panelLayout = new QVBoxLayout(BottomPanel);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  panelLayout->setSpacing(0);
  CreateToolBar();
  panelLayout->addWidget(ToolBar1);

  PageControl1 = new QTabWidget(BottomPanel);
  PageControl1->setObjectName("PageControl1");
  PageControl1->addTab(CreateOriginalPage(), "Signale original");
  PageControl1->addTab(CreateNormalisedPage(), "Signale normiert");
  PageControl1->addTab(CreateAnalysisPage(), "Analyse");
  PageControl1->addTab(CreateIdentificationPage(), "Identifikation");
  PageControl1->addTab(ComparePage = new TComparePage(state_), "Vergleich");
  PageControl1->addTab(ControllerPage = new TControllerPage, "Regler");
  FollowComparison(*ControllerPage, *ComparePage, state_);
  PageControl1->setCurrentIndex(3);
  panelLayout->addWidget(PageControl1, 1);

  CreateStatusBar();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(BottomPanel, 1);
  layout->addWidget(StatusBar1);
  OnSaveCurve = [this](int item) { Eingangssignaloriginal1Click(state_, item, this); };
  ColourCursorFields(*this);
  KeepGroupsAtTheirWidth(*this);
  FormCreate();
}

TForm1::~TForm1() {
  FormDestroy();
}

void TForm1::FormCreate() {
  state_.FCursor1Time = 0;
  state_.FCursor2Time = 1000;
  state_.FMarker1Time = 0;
  state_.FMarker1Value = 0;
  state_.FMarker2Time = 1000;
  state_.FMarker2Value = 1000;
  state_.FDragCursor1 = state_.FDragCursor2 = state_.FDragMarker1 = state_.FDragMarker2 = 0;
  state_.FEnableInput = false;
  state_.View = this;
  StateChanged();
}

void TForm1::FormDestroy() {
  state_.View = nullptr;
  // The widgets go first: the field widgets unbind themselves from the state's
  // fields, which die with this object before the base class would delete them.
  const QObjectList children = this->children();
  qDeleteAll(children);
}

void TForm1::closeEvent(QCloseEvent* event) {
  // Only the host disposes of the window; the user's close minimises it.
  event->ignore();
  Minimise();
}

// --- Toolbar and status bar -------------------------------------------------

QToolButton* TForm1::AddToolButton(const char* name, const char* hint, int image) {
  auto* button = new QToolButton(ToolBar1);
  button->setObjectName(name);
  button->setToolTip(hint);
  button->setIcon(QIcon(ImageList1.at(image)));
  button->setIconSize(ToolBar1->iconSize());
  button->setAutoRaise(true);
  ToolBar1->addWidget(button);
  return button;
}

void TForm1::CreateToolBar() {
  ToolBar1 = new QToolBar(BottomPanel);
  ToolBar1->setObjectName("ToolBar1");
  ToolBar1->setIconSize(QSize(22, 22));
  ToolBar1->setMovable(false);

  struct TCheck {
    const char* Name;
    const char* Hint;
    int Image;
    bool TBlockState::*Down;
    void (TForm1::*Click)();
    QToolButton** Button;
  };
  const TCheck checks[] = {
      {"ToolButton6", "Gemeinsame Ordinate für Original-Signale", kImageCommonAxis,
       &TBlockState::ToolButton6Down, &TForm1::CommonAxisCBClick, &toolButton6_},
      {"ToolButton4", "Eingangssignal unter 'Signale normiert' anzeigen", kImageInputNorm,
       &TBlockState::ToolButton4Down, &TForm1::InNormCBClick, &toolButton4_},
      {"ToolButton5", "Ausgangssignal unter 'Signale normiert' anzeigen", kImageOutputNorm,
       &TBlockState::ToolButton5Down, &TForm1::InNormCBClick, &toolButton5_},
      {"ToolButton11", "Messcursor ein/aus", kImageCursor, &TBlockState::ToolButton11Down,
       &TForm1::ToolButton11Click, &toolButton11_},
  };
  for (const TCheck& check : checks) {
    QToolButton* button = AddToolButton(check.Name, check.Hint, check.Image);
    button->setCheckable(true);
    button->setChecked(state_.*check.Down);
    connect(button, &QToolButton::clicked, this, [this, check](bool down) {
      state_.*check.Down = down;
      (this->*check.Click)();
    });
    *check.Button = button;
  }
  ToolBar1->addSeparator()->setObjectName("ToolButton7");

  QToolButton* print = AddToolButton("ToolButton10", "Drucken", kImagePrint);
  connect(print, &QToolButton::clicked, this, [this] {
    if (OnPrint) RunCommand([this](TBlockState&) { OnPrint(); });
  });

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName("PopupMenu1");
  for (int index = 0; index < kCurveCount; ++index) {
    const TCurve curve = CurveMenuItem(state_, index);
    QAction* action = PopupMenu1->addAction(curve.Caption);
    action->setObjectName(curve.Name);
    connect(action, &QAction::triggered, this, [this, index] {
      if (OnSaveCurve) RunCommand([this, index](TBlockState&) { OnSaveCurve(index); });
    });
  }
  QToolButton* save = AddToolButton("ToolButton1", "Kurve speichern", kImageSaveCurve);
  save->setMenu(PopupMenu1);
  save->setPopupMode(QToolButton::MenuButtonPopup);
  connect(save, &QToolButton::clicked, save, &QToolButton::showMenu);
  ToolBar1->addSeparator()->setObjectName("ToolButton8");

  connect(AddToolButton("ToolButton2", "Optionen", kImageOptions), &QToolButton::clicked, this,
          &TForm1::Optionen2Click);
  ToolBar1->addSeparator()->setObjectName("ToolButton9");
  connect(AddToolButton("ToolButton3", "Über Velmora", kImageInfo), &QToolButton::clicked, this,
          &TForm1::Info2Click);
  connect(AddToolButton("ToolButton12", "Online-Hilfe", kImageHelp), &QToolButton::clicked, this,
          &TForm1::ToolButton12Click);
}

void TForm1::CreateStatusBar() {
  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName("StatusBar1");
  StatusBar1->setSizeGripEnabled(false);
  statusPanel0_ = new QLabel(StatusBar1);
  statusPanel0_->setObjectName("StatusPanel0");
  // 75 pixels, wider for a longer text such as where a print went.
  statusPanel0_->setMinimumWidth(75);
  statusPanel1_ = new QLabel("Velmora – Streckenidentifikation", StatusBar1);
  statusPanel1_->setObjectName("StatusPanel1");
  statusPanel1_->setFixedWidth(200);
  statusPanel1_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  for (QLabel* panel : {statusPanel0_, statusPanel1_}) {
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    StatusBar1->addWidget(panel);
  }
  AddHintPanel();
}

// --- Building blocks of the pages ---------------------------------------------

QScrollArea* TForm1::PlotArea(int number, QWidget* page) {
  auto* area = new QScrollArea(page);
  area->setObjectName(number == 1 ? "Scrollbox1" : QString("ScrollBox%1").arg(number));
  area->setWidgetResizable(true);
  area->setBackgroundRole(QPalette::Base);
  auto* box = new TPaintBox;
  box->setObjectName(QString("PaintBox%1").arg(number));
  area->setWidget(box);
  paintBoxes_.at(number - 1) = box;
  return area;
}

QWidget* TForm1::FieldWidget(const char* name, QWidget* parent) {
  orb::TNumericEdit* field = state_.FindField(name);
  Q_ASSERT_X(field, "TForm1::FieldWidget", name);
  return FieldWidget(*field, name, parent);
}

QWidget* TForm1::FieldWidget(orb::TNumericEdit& field, const char* name, QWidget* parent) {
  auto* widget = new orb::TFieldEdit(field, parent);
  fieldWidgets_.push_back(widget);
  widget->setObjectName(name);
  widget->setAlignment(Qt::AlignRight);
  // Wide enough for the longest text of the field's format.
  const auto* real = dynamic_cast<const orb::TRealEdit*>(&field);
  const char* widest = !real ? "-000" : real->Format == "%8.3g" ? "-0.00e-000" : "-0.000e-000";
  widget->setFixedWidth(widget->fontMetrics().horizontalAdvance(widest) + 10);
  widget->SetUnit(UnitText(FieldUnit(name), state_.TimeUnit));
  return widget;
}

void TForm1::ShowUnits() {
  for (orb::TFieldEdit* field : fieldWidgets_)
    field->SetUnit(UnitText(FieldUnit(field->objectName().toStdString()), state_.TimeUnit));
}

QRadioButton* TForm1::Radio(const char* name, const char* caption, QButtonGroup* group,
                            QWidget* parent) {
  auto* radio = new QRadioButton(caption, parent);
  radio->setObjectName(name);
  const int id = name[4] - '0';  // "TypeNRB"
  group->addButton(radio, id);
  typeRadios_.at(id - 1) = radio;
  return radio;
}

void TForm1::RunCommand(const std::function<void(TBlockState&)>& command) {
  // A command never lets an error escape into the host's event loop.
  try {
    command(state_);
  } catch (const std::exception& error) {
    orb::MessageSink().ShowMessageBox(error.what(), "Velmora", orb::kMbIconStop);
  }
  // Whatever the command touched is shown, whether or not it said so.
  StateChanged();
}

// --- The four pages -----------------------------------------------------------

QWidget* TForm1::CreateOriginalPage() {
  QWidget* page = Page("TabSheet1");
  QVBoxLayout* layout = PageLayout(page);
  layout->addWidget(PlotArea(1, page), 1);

  auto* group = new QGroupBox("Normierung (Arbeitspunkt) und Zeitfenster", page);
  group->setObjectName("GroupBox9");
  QGridLayout* grid = Grid(group);
  struct TNorm {
    const char* Label;
    const char* Field;
    const char* Button;  // none for "dt ="
    int Tag;
    int Row, Column;
  };
  const TNorm rows[] = {
      {"t1 =", "t1CursorEdit", "Button2", 1, 0, 0},
      {"t2 =", "t2CursorEdit", "Button3", 2, 1, 0},
      {"IN1 =", "In1CursorEdit", "Button4", 3, 0, 1},
      {"IN2 =", "In2CursorEdit", "Button5", 4, 1, 1},
      {"OUT1 =", "Out1CursorEdit", "Button7", 5, 0, 2},
      {"OUT2 =", "Out2CursorEdit", "Button6", 6, 1, 2},
      {"dt =", "dtCursorEdit", nullptr, 0, 2, 0},
  };
  for (const TNorm& row : rows) {
    const int column = 3 * row.Column;
    QWidget* field = FieldWidget(row.Field, group);
    auto* label = new QLabel(row.Label, group);
    label->setBuddy(field);
    grid->addWidget(label, row.Row, column, Qt::AlignRight);
    grid->addWidget(field, row.Row, column + 1);
    if (!row.Button) continue;
    auto* button = new QPushButton("Norm.", group);
    button->setObjectName(row.Button);
    button->setFixedWidth(button->fontMetrics().horizontalAdvance("Norm.") + 24);
    button->setProperty("Tag", row.Tag);
    connect(button, &QPushButton::clicked, this,
            [this, tag = row.Tag] { RunCommand([tag](TBlockState& s) { Button2Click(s, tag); }); });
    grid->addWidget(button, row.Row, column + 2);
  }
  grid->addWidget(WorkingPointButton(group), 2, 3, 1, 3);
  grid->addWidget(LoadMeasurementButton(group), 2, 7, 1, 2);
  grid->setColumnStretch(9, 1);
  layout->addWidget(group);
  return page;
}

namespace {
QGroupBox* Group(const char* name, const char* title, QWidget* parent) {
  auto* group = new QGroupBox(title, parent);
  group->setObjectName(name);
  return group;
}
}  // namespace

QWidget* TForm1::CreateNormalisedPage() {
  QWidget* page = Page("TabSheet2");
  QVBoxLayout* layout = PageLayout(page);
  layout->addWidget(PlotArea(2, page), 1);
  auto makeField = [this](const char* name, QWidget* parent) { return FieldWidget(name, parent); };

  QGroupBox* window = Group("GroupBox1", "Normierung und Zeitfenster", page);
  AddFieldRows(Grid(window),
               {{"t1 =", "tStartEdit"},
                {"t2 =", "tEndEdit"},
                {"In Offset =", "InOffsetEdit"},
                {"Out Offset =", "OutOffsetEdit"}},
               1, window, makeField);
  QGroupBox* markers = Group("GroupBox4", "Marker", page);
  AddFieldRows(Grid(markers),
               {{"t1 =", "t1CursorNormEdit"},
                {"y1 =", "y1CursorNormEdit"},
                {"t2 =", "t2CursorNormEdit"},
                {"y2 =", "y2CursorNormEdit"},
                {"dt =", "dtNormEdit"},
                {"dy =", "dyNormEdit"},
                {"dy/dt =", "dydtNormEdit"},
                {"y2/y1 =", "y2y1NormEdit"}},
               2, markers, makeField);
  auto* panel = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  left->addWidget(window);
  left->addWidget(CreateMeasuredGroup(page));
  panel->addLayout(left);
  panel->addWidget(markers, 0, Qt::AlignTop);
  panel->addStretch();
  layout->addLayout(panel);
  return page;
}

QWidget* TForm1::CreateAnalysisPage() {
  QWidget* page = Page("TabSheet3");
  QVBoxLayout* layout = PageLayout(page);
  layout->addWidget(PlotArea(3, page), 1);

  QGroupBox* type = Group("GroupBox3", " Streckentyp ", page);
  QGridLayout* typeGrid = Grid(type);
  auto* balance = new QButtonGroup(type);
  auto* oscillation = new QButtonGroup(type);
  typeGrid->addWidget(Radio("Type3RB", "unbekannt", balance, type), 0, 0);
  typeGrid->addWidget(Radio("Type2RB", "ohne Ausgleich", balance, type), 1, 0);
  typeGrid->addWidget(Radio("Type1RB", "mit Ausgleich", balance, type), 2, 0);
  typeGrid->addWidget(Radio("Type5RB", "schwingfähig", oscillation, type), 0, 1);
  typeGrid->addWidget(Radio("Type4RB", "aperiodisch", oscillation, type), 1, 1);
  connect(balance, &QButtonGroup::idClicked, this, [this](int id) { state_.CheckPlantType(id); });
  connect(oscillation, &QButtonGroup::idClicked, this,
          [this](int id) { state_.CheckOscillation(id); });
  icb_ = new QCheckBox("I-Anteil herausziehen", type);
  icb_->setObjectName("ICB");
  connect(icb_, &QCheckBox::clicked, this, [this](bool checked) {
    state_.ICB = checked;
    RunCommand([](TBlockState& s) { Button2Click(s, 0); });
  });
  typeGrid->addWidget(icb_, 3, 0, 1, 2);

  QGroupBox* gain = Group("GroupBox2", " Streckenverstärkung ", page);
  QGridLayout* gainGrid = Grid(gain);
  const struct {
    QLabel* Label;
    const char* Field;
  } gains[] = {
      {new TInfinityLabel("InLabel", "In    =", "In", gain), "InEdit"},
      {new TInfinityLabel("OutLabel", "Out    =", "Out", gain), "OutEdit"},
      {new QLabel("KS=", gain), "KSEdit"},
      {new QLabel("KIS=", gain), "KISEdit"},
  };
  for (int i = 0; const auto& row : gains) {
    QWidget* field = FieldWidget(row.Field, gain);
    row.Label->setBuddy(field);
    gainGrid->addWidget(row.Label, i % 2, 2 * (i / 2));
    gainGrid->addWidget(field, i % 2, 2 * (i / 2) + 1);
    ++i;
  }
  analyzeButton_ = new QPushButton("Ermitteln", gain);
  analyzeButton_->setObjectName("AnalyzeButton");
  connect(analyzeButton_, &QPushButton::clicked, this, [this] { RunCommand(AnalyzeButtonClick); });
  gainGrid->addWidget(analyzeButton_, 2, 3, Qt::AlignRight);

  auto* panel = new QHBoxLayout;
  panel->addWidget(type);
  panel->addWidget(gain);
  panel->addStretch();
  layout->addLayout(panel);
  return page;
}

QWidget* TForm1::CreateIdentificationPage() {
  QWidget* page = Page("TabSheet4");
  QVBoxLayout* layout = PageLayout(page);
  // In a small window the fields scroll, so that the plot keeps room to be read.
  auto* splitter = new QSplitter(Qt::Vertical, page);
  splitter->setObjectName("IdentificationSplitter");
  splitter->setChildrenCollapsible(false);
  QScrollArea* plot = PlotArea(4, page);
  plot->setMinimumHeight(150);
  splitter->addWidget(plot);
  PageControl2 = new QTabWidget(page);
  PageControl2->setObjectName("PageControl2");
  for (int i = 0; i < static_cast<int>(state_.PageControl2Captions.size()); ++i) {
    auto* fields = new QScrollArea;
    fields->setFrameShape(QFrame::NoFrame);
    fields->setWidgetResizable(true);
    fields->setWidget(CreateMethodPage(i));
    PageControl2->addTab(fields, QString::fromStdString(state_.PageControl2Captions.at(i)));
  }
  splitter->addWidget(PageControl2);
  splitter->setStretchFactor(0, 1);
  layout->addWidget(splitter, 1);
  return page;
}

// --- State shown in the widgets ---------------------------------------------

void TForm1::Repaint(unsigned paintBoxes) {
  for (int i = 0; i < 4; ++i)
    if (paintBoxes & (1u << i)) paintBoxes_.at(i)->update();
}

void TForm1::ResultsCleared() {
  ComparePage->Clear();
}

void TForm1::StateChanged() {
  const bool types[] = {state_.Type1RB, state_.Type2RB, state_.Type3RB, state_.Type4RB,
                        state_.Type5RB};
  for (int i = 0; i < 5; ++i) {
    QButtonGroup* group = typeRadios_.at(i)->group();
    // An exclusive group refuses to clear its checked button by itself.
    group->setExclusive(false);
    typeRadios_.at(i)->setChecked(types[i]);
    group->setExclusive(true);
  }
  icb_->setChecked(state_.ICB);
  for (orb::TFieldEdit* field : fieldWidgets_) field->SyncFromField();
  analyzeButton_->setEnabled(state_.AnalyzeButton.Enabled);
  for (const auto& [button, enabled] : methodButtons_) button->setEnabled(enabled->Enabled);
  for (int i = 0; i < PageControl2->count(); ++i)
    PageControl2->setTabText(i, QString::fromStdString(state_.PageControl2Captions.at(i)));
  statusPanel0_->setText(QString::fromStdString(state_.StatusText));
  statusPanel0_->setToolTip(statusPanel0_->text());
  toolButton6_->setChecked(state_.ToolButton6Down);
  toolButton4_->setChecked(state_.ToolButton4Down);
  toolButton5_->setChecked(state_.ToolButton5Down);
  toolButton11_->setChecked(state_.ToolButton11Down);
  ShowMeasuredState();
  ShowUnits();
}

// --- Commands of the window -------------------------------------------------

void TForm1::CommonAxisCBClick() {
  Repaint(kPaintBox1);
}
void TForm1::InNormCBClick() {
  Repaint(kPaintBox2 | kPaintBox3);
}
void TForm1::ToolButton11Click() {
  Repaint(kAllPaintBoxes);
}

void TForm1::Optionen2Click() {
  TVelmoraOptionsDialog dialog(this);
  dialog.SetEnableInput(state_.FEnableInput);
  if (dialog.exec() != QDialog::Accepted) return;
  state_.FEnableInput = dialog.EnableInput();
  Repaint(kPaintBox1 | kPaintBox2 | kPaintBox3);
}

void TForm1::Info2Click() {
  TVelmoraInfoDialog dialog(this);
  dialog.exec();
}

void TForm1::ToolButton12Click() {
  if (!HelpWindow) HelpWindow = new THelpWindow(this);
  HelpWindow->ShowTopic(HelpFilePath(), kHelpIndexTopic);
  KeepOnScreen(*HelpWindow);
  HelpWindow->show();
  HelpWindow->raise();
  HelpWindow->activateWindow();
}

// --- Place, size and state for the host ---------------------------------------

void TForm1::SetLeft(int left) {
  move(left, y());
}
void TForm1::SetTop(int top) {
  move(x(), top);
}
void TForm1::SetWidth(int width) {
  resize(width, height());
}
void TForm1::SetHeight(int height) {
  resize(width(), height);
}

int TForm1::WindowStateCode() const {
  if (isMinimized()) return kWindowMinimised;
  if (isMaximized()) return kWindowMaximised;
  return kWindowNormal;
}

void TForm1::SetWindowStateCode(int code) {
  switch (code) {
    case kWindowNormal:
      setWindowState(Qt::WindowNoState);
      break;
    case kWindowMinimised:
      LeaveHostWindowForMinimising(*this);
      setWindowState(Qt::WindowMinimized);
      break;
    case kWindowMaximised:
      setWindowState(Qt::WindowMaximized);
      break;
    default:
      break;
  }
}

int TForm1::ActivePageIndex() const {
  return PageControl1->currentIndex();
}

void TForm1::SetActivePageIndex(int index) {
  if (index >= 0 && index < PageControl1->count()) PageControl1->setCurrentIndex(index);
}

void TForm1::ShowNormal() {
  showNormal();
  raise();
}

void TForm1::Minimise() {
  LeaveHostWindowForMinimising(*this);
  showMinimized();
}

}  // namespace velmora
