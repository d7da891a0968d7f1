#include "window/VelmoraComparePage.h"

#include <QClipboard>
#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <exception>

#include "components/OrbMessages.h"
#include "plot/qt/OrbQtCanvas.h"
#include "refine/RefineText.h"
#include "views/qt/VelmoraViewsQt.h"
#include "window/VelmoraFormLayout.h"
#include "window/VelmoraPaintBox.h"
#include "window/VelmoraTableLayout.h"

namespace velmora {

namespace {

QString Number(long double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.4g", static_cast<double>(value));
  return buffer;
}

QColor ToQColor(orb::TColor c) {
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

QString Messages(const TCompareRow& row) {
  QStringList texts;
  if (!row.HasModel) texts << QString::fromStdString(row.Error);
  for (const std::string& message : row.Messages)
    if (row.HasModel || message != row.Error) texts << QString::fromStdString(message);
  return texts.join(' ');
}

// The share of the table's width one column may take before its text is cut.
constexpr double kWidestColumn = 0.4;

constexpr const char* kHeaders[] = {"Verfahren",          "Modell",   "FQS",      "Mittl. Fehler",
                                    "Optimiertes Modell", "FQS opt.", "Meldungen"};

}  // namespace

void TCompareTableModel::SetRows(std::vector<TCompareRow> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

int TCompareTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TCompareTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QVariant TCompareTableModel::Display(const TCompareRow& row, int column) const {
  switch (column) {
    case kMethod:
      return QString::fromStdString(MethodCaption(row.Method));
    case kMessages:
      return Messages(row);
  }
  if (!row.HasModel) return {};
  switch (column) {
    case kModel:
      return QString::fromStdString(ModelFormula(row.Model));
    case kFqs:
      return Number(row.Fit.FQS);
    case kMeanError:
      return Number(row.Fit.MeanError);
  }
  if (!row.Refined()) return {};
  return column == kRefined ? QString::fromStdString(ModelFormula(row.Refinement->Model))
                            : Number(row.Refinement->Fit.FQS);
}

QVariant TCompareTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const TCompareRow& row = rows_[static_cast<size_t>(index.row())];
  // The first row is the best model when it has one.
  const bool best = index.row() == 0 && row.HasModel;
  switch (role) {
    case Qt::DisplayRole:
      return Display(row, index.column());
    case Qt::DecorationRole:
      if (index.column() == kMethod && row.HasModel)
        return ToQColor(ModelCurveColor(static_cast<size_t>(index.row())));
      return {};
    case Qt::FontRole:
      if (!best) return {};
      {
        QFont font;
        font.setBold(true);
        return font;
      }
    case Qt::BackgroundRole:
      return best ? QVariant(QColor(0xD8, 0xF0, 0xD8)) : QVariant();
    case Qt::ToolTipRole:
      if (best && index.column() == kMethod) return QString("Bestes Modell");
      if (!row.HasModel && index.column() == kMethod) return Messages(row);
      if (index.column() == kRefined && row.Refined())
        return Display(row, kRefined).toString() +
               QString("\nIterationen: %1").arg(row.Refinement->Iterations);
      // A cell cut to the column's width is read in full here.
      return index.column() == kModel || index.column() == kMessages ? Display(row, index.column())
                                                                     : QVariant();
    case Qt::TextAlignmentRole:
      if (index.column() == kFqs || index.column() == kMeanError || index.column() == kRefinedFqs)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
      return {};
  }
  return {};
}

QVariant TCompareTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Vertical) return section + 1;
  return section >= 0 && section < kColumns ? QString(kHeaders[section]) : QVariant();
}

TComparePage::TComparePage(TBlockState& state, QWidget* parent)
    : QWidget(parent),
      state_(state),
      model_(new TCompareTableModel(this)),
      table_(new QTableView(this)),
      allButton_(new QPushButton("Alle ermitteln", this)),
      refineButton_(new QPushButton("Optimieren", this)),
      copyButton_(new QPushButton("Modell kopieren", this)),
      paintBox_(new TPaintBox),
      splitter_(new QSplitter(Qt::Vertical, this)),
      view_(state) {
  setObjectName("TabSheet5");
  allButton_->setObjectName("AllMethodsButton");
  refineButton_->setObjectName("RefineButton");
  copyButton_->setObjectName("CopyModelButton");
  table_->setObjectName("CompareTable");
  paintBox_->setObjectName("PaintBox5");

  table_->setModel(model_);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 4);
  table_->horizontalHeader()->setStretchLastSection(true);
  // The ranking reads from left to right: the method, then what it is ranked by.
  ShowColumnsFirst(*table_, {TCompareTableModel::kMethod, TCompareTableModel::kRefinedFqs,
                             TCompareTableModel::kFqs, TCompareTableModel::kMeanError});
  paintBox_->setMinimumHeight(150);

  QVBoxLayout* layout = PageLayout(this);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(allButton_);
  buttons->addWidget(refineButton_);
  buttons->addWidget(copyButton_);
  buttons->addStretch(1);
  layout->addLayout(buttons);
  splitter_->setObjectName("CompareSplitter");
  splitter_->addWidget(table_);
  splitter_->addWidget(paintBox_);
  splitter_->setChildrenCollapsible(false);
  splitter_->setStretchFactor(1, 1);
  layout->addWidget(splitter_, 1);
  connect(splitter_, &QSplitter::splitterMoved, this, [this] { userSplit_ = true; });

  connect(allButton_, &QPushButton::clicked, this, [this] { AllButtonClick(); });
  connect(refineButton_, &QPushButton::clicked, this, [this] { RefineButtonClick(); });
  connect(copyButton_, &QPushButton::clicked, this, [this] { CopyButtonClick(); });
  connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    const int row = SelectedRow();
    copyButton_->setEnabled(row >= 0 && model_->Rows()[static_cast<size_t>(row)].HasModel);
    paintBox_->update();
  });
  paintBox_->OnPaint = [this](QPainter& painter) { Paint(painter); };
  copyButton_->setEnabled(false);
}

int TComparePage::SelectedRow() const {
  const QModelIndexList rows = table_->selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.front().row();
}

void TComparePage::Show(std::vector<TCompareRow> rows) {
  model_->SetRows(std::move(rows));
  FitColumns(*table_, kWidestColumn);
  Split();
  if (model_->rowCount() > 0) table_->selectRow(0);
  paintBox_->update();
  // The methods filled their fields and model curve: the other pages show them.
  state_.Repaint(kAllPaintBoxes);
  state_.Changed();
}

void TComparePage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FitColumns(*table_, kWidestColumn);
  Split();
}

void TComparePage::Split() {
  if (userSplit_) return;
  const int total = splitter_->height() - splitter_->handleWidth();
  const int table = std::min(FullTableHeight(*table_), total * 9 / 20);
  splitter_->setSizes({table, total - table});
}

void TComparePage::Clear() {
  model_->SetRows({});
  copyButton_->setEnabled(false);
  paintBox_->update();
}

void TComparePage::AllButtonClick() {
  Run(false);
}

void TComparePage::RefineButtonClick() {
  Run(true);
}

void TComparePage::Run(bool refine) {
  // A command never lets an error escape into the host's event loop.
  try {
    Show(CompareAll(state_, refine));
  } catch (const std::exception& error) {
    orb::MessageSink().ShowMessageBox(error.what(), "Velmora", orb::kMbIconStop);
  }
}

QString TComparePage::ClipboardText(const TStepModel& model) {
  return QString::fromStdString(ModelPlainLine(model) + "\n" + ModelOctave(model) + "\n" +
                                ModelScipy(model) + "\n");
}

void TComparePage::CopyButtonClick() {
  const int row = SelectedRow();
  if (row < 0 || !model_->Rows()[static_cast<size_t>(row)].HasModel) return;
  QGuiApplication::clipboard()->setText(
      ClipboardText(model_->Rows()[static_cast<size_t>(row)].BestModel()));
  state_.StatusText = "Modell in die Zwischenablage kopiert.";
  state_.Changed();
}

void TComparePage::Paint(QPainter& painter) {
  if (paintBox_->width() <= 0 || paintBox_->height() <= 0) return;
  QImage image(paintBox_->size(), QImage::Format_RGB32);
  {
    orb::TQtCanvas canvas(image);
    PaintPlot(canvas, PlotRect());
  }
  painter.drawImage(0, 0, image);
}

void TComparePage::PaintPlot(orb::TCanvas& canvas, const orb::TRect& box) {
  view_.Paint(canvas, box, model_->Rows(), SelectedRow());
}

orb::TRect TComparePage::PlotRect() const {
  return ClientRect(paintBox_->size());
}

}  // namespace velmora
