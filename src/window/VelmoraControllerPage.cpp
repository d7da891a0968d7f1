#include "window/VelmoraControllerPage.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>
#include <exception>
#include <limits>

#include "components/OrbMessages.h"
#include "design/VelmoraControllerText.h"
#include "design/VelmoraDesignChoice.h"
#include "plot/qt/OrbQtCanvas.h"
#include "views/VelmoraControllerView.h"
#include "views/qt/VelmoraViewsQt.h"
#include "window/VelmoraComparePage.h"
#include "window/VelmoraTableLayout.h"

namespace velmora {

namespace {
// The share of the table's width one column may take before its text is cut.
constexpr double kWidestColumn = 0.35;
constexpr const char* kNoDesignModelText =
    "Kein Modell: Auf der Seite „Vergleich“ mit „Alle ermitteln“ Modelle bestimmen.";
}  // namespace

TControllerPage::TControllerPage(QWidget* parent) : QWidget(parent), table_(this) {
  setObjectName("ReglerSheet");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(2);

  ModelLabel = new QLabel(this);
  ModelLabel->setObjectName("ControllerModelLabel");
  ModelLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  ModelLabel->setWordWrap(true);  // a long description never widens the window
  ModelLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  layout->addWidget(ModelLabel);

  auto* splitter = new QSplitter(Qt::Vertical, this);
  splitter->setObjectName("ControllerSplitter");
  splitter->setChildrenCollapsible(false);
  PaintBox = new TPaintBox(splitter);
  PaintBox->setObjectName("ControllerPaintBox");
  PaintBox->setMinimumHeight(150);
  TableView = new QTableView(splitter);
  TableView->setObjectName("ControllerTable");
  TableView->setModel(&table_);
  TableView->setSelectionBehavior(QAbstractItemView::SelectRows);
  TableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
  TableView->verticalHeader()->hide();
  TableView->verticalHeader()->setDefaultSectionSize(TableView->fontMetrics().height() + 4);
  TableView->horizontalHeader()->setStretchLastSection(true);
  // Why a row has no setting is read beside its rule, not at the far right.
  ShowColumnsFirst(*TableView, {0, 1, table_.columnCount() - 1});
  splitter->addWidget(PaintBox);
  splitter->addWidget(TableView);
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 2);
  splitter->setSizes({2000, 1000});  // scaled to the page when it is laid out
  layout->addWidget(splitter, 1);
  PaintBox->OnPaint = [this](QPainter& painter) { Paint(painter); };
  connect(TableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { SelectionChanged(); });

  auto* panel = new QHBoxLayout;
  auto* label = new QLabel("τc (SIMC) =", this);
  TauCEdit = new QLineEdit(this);
  TauCEdit->setObjectName("TauCEdit");
  TauCEdit->setPlaceholderText("L");
  TauCEdit->setToolTip(
      "Zeitkonstante des geschlossenen Kreises für SIMC; leer: gleich der Totzeit L");
  TauCEdit->setFixedWidth(TauCEdit->fontMetrics().horizontalAdvance("-0.000e-000") + 10);
  label->setBuddy(TauCEdit);
  connect(TauCEdit, &QLineEdit::editingFinished, this, [this] { TauCEditExit(); });
  CopyButton = new QPushButton("Regler kopieren", this);
  CopyButton->setObjectName("CopyControllerButton");
  connect(CopyButton, &QPushButton::clicked, this, [this] { CopyButtonClick(); });
  InputCheck = new QCheckBox("Stellgröße u(t)", this);
  InputCheck->setObjectName("ControllerInputCheck");
  InputCheck->setToolTip("Die Stellgröße der gewählten Regler unter der Regelgröße zeigen");
  connect(InputCheck, &QCheckBox::toggled, PaintBox, [this] { PaintBox->update(); });
  panel->addWidget(label);
  panel->addWidget(TauCEdit);
  panel->addWidget(InputCheck);
  panel->addStretch();
  panel->addWidget(CopyButton);
  layout->addLayout(panel);
  ShowModel();
  SelectionChanged();
}

void TControllerPage::SetModel(std::optional<TDesignModel> model) {
  model_ = std::move(model);
  Retune();
}

std::optional<double> TControllerPage::TauC() const {
  QString text = TauCEdit->text().trimmed();
  if (text.isEmpty()) return std::nullopt;
  bool ok = false;
  const double value = QLocale::c().toDouble(text.replace(',', '.'), &ok);
  return ok ? value : std::numeric_limits<double>::quiet_NaN();
}

void TControllerPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FitColumns(*TableView, kWidestColumn);
}

void TControllerPage::TauCEditExit() {
  Retune();
}

void TControllerPage::CopyButtonClick() {
  if (!model_) return;
  const std::vector<int> rows = SelectedRows();
  const std::string text = ControllerText(table_.Rows(), rows, model_->PlainLine);
  QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

std::vector<int> TControllerPage::SelectedRows() const {
  std::vector<int> rows;
  for (int row = 0; row < table_.rowCount(); ++row)
    if (TableView->selectionModel()->isRowSelected(row)) rows.push_back(row);
  return rows;
}

void TControllerPage::SelectRows(const std::vector<int>& rows) {
  QItemSelection selection;
  const int last = table_.columnCount() - 1;
  for (int row : rows) selection.select(table_.index(row, 0), table_.index(row, last));
  TableView->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
  if (!rows.empty()) TableView->scrollTo(table_.index(rows.front(), 0));
}

void TControllerPage::Retune() {
  const std::vector<int> kept = SelectedRows();
  std::vector<TControllerRow> rows;
  // A handler never lets an error escape into the host's event loop.
  try {
    if (model_) rows = TuneControllers(model_->Plant, TauC(), model_->Box);
  } catch (const std::exception& error) {
    orb::MessageSink().ShowMessageBox(error.what(), "Velmora", orb::kMbIconStop);
  }
  table_.SetRows(std::move(rows));
  FitColumns(*TableView, kWidestColumn);
  SelectRows(kept.empty() ? DefaultSelection(table_.Rows()) : kept);
  ShowModel();
  SelectionChanged();
}

void TControllerPage::ShowModel() {
  if (!model_) {
    ModelLabel->setText(kNoDesignModelText);
    return;
  }
  std::string text = "Modell (" + model_->Source + "): " + model_->Formula + "\nRegeln lesen " +
                     DescriptionText(model_->Plant.FirstOrder);
  if (const std::string tauC = TauCText(table_.Rows()); !tauC.empty()) text += "; " + tauC;
  text += std::string("\nRegler ") + kControllerFormText + "; Zeiten in s; " +
          UncertaintyText(model_->Box);
  ModelLabel->setText(QString::fromStdString(text));
}

void TControllerPage::SelectionChanged() {
  CopyButton->setEnabled(model_ && !SelectedRows().empty());
  PaintBox->update();
}

void TControllerPage::Paint(QPainter& painter) {
  orb::TQtCanvas canvas(painter);
  PaintPlot(canvas, PlotRect());
}

void TControllerPage::PaintPlot(orb::TCanvas& canvas, const orb::TRect& box) const {
  PaintControllerPlot(canvas, box, LoopCurves(table_.Rows(), SelectedRows()),
                      InputCheck->isChecked());
}

orb::TRect TControllerPage::PlotRect() const {
  return ClientRect(PaintBox->size());
}

void FollowComparison(TControllerPage& page, const TComparePage& compare, TBlockState& state) {
  auto* table = compare.findChild<QTableView*>("CompareTable");
  auto follow = [&page, &compare, &state] {
    page.SetModel(ComparisonModel(compare.Model().Rows(), compare.SelectedRow(), state));
  };
  // A reset without rows selects none, a new ranking selects its best row.
  QObject::connect(table->model(), &QAbstractItemModel::modelReset, &page, follow);
  QObject::connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, &page, follow);
}

}  // namespace velmora
