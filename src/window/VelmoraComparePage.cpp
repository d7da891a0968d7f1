#include "window/VelmoraComparePage.h"

#include <QClipboard>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileDialog>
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
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>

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
                                    "Optimiertes Modell", "FQS opt.", "± (95 %)", "Validierung",
                                    "Meldungen"};

// "K ±0.012  T1 ±0.034": the 95 % intervals of the refined parameters.
QString Intervals(const TCompareRow& row) {
  const TStructureInfo& info = StructureInfo(row.Refinement->Model.Kind);
  const auto widths = row.RefinedCi95();
  QStringList parts;
  for (int32_t i = 0; i < info.ParamCount; ++i)
    parts << QString("%1 ±%2").arg(info.ParamNames[i],
                                   std::isfinite(widths[i]) ? Number(widths[i]) : "?");
  return parts.join("  ");
}

}  // namespace

void TCompareTableModel::SetRows(std::vector<TCompareRow> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  validation_.clear();
  bestValidation_ = -1;
  endResetModel();
}

void TCompareTableModel::SetValidation(std::vector<double> fit, int best) {
  validation_ = std::move(fit);
  bestValidation_ = best;
  if (!rows_.empty()) emit dataChanged(index(0, kValidation), index(rowCount() - 1, kValidation));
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
    case kValidation: {
      const size_t r = static_cast<size_t>(&row - rows_.data());
      if (r >= validation_.size() || !std::isfinite(validation_[r])) return {};
      const QString fit = QString::number(validation_[r], 'f', 1) + " %";
      return static_cast<int>(r) == bestValidation_ && r > 0 ? fit + " (bestes)" : fit;
    }
  }
  if (!row.HasModel) return {};
  switch (column) {
    case kModel:
      return QString::fromStdString(ModelFormula(row.MethodPlant()));
    case kFqs:
      return Number(row.Fit.FQS);
    case kMeanError:
      return Number(row.Fit.MeanError);
  }
  if (!row.Refined()) return {};
  if (column == kInterval) return Intervals(row);
  return column == kRefined ? QString::fromStdString(ModelFormula(row.RefinedPlant()))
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
               QString("\nIterationen: %1").arg(row.Refinement->Iterations) +
               (row.ArxStartWon ? QString(", Start: ARX") : QString());
      // A cell cut to the column's width is read in full here.
      return index.column() == kModel || index.column() == kInterval || index.column() == kMessages
                 ? Display(row, index.column())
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
      validateButton_(new QPushButton("Validierung laden…", this)),
      paintBox_(new TPaintBox),
      splitter_(new QSplitter(Qt::Vertical, this)),
      view_(state) {
  setObjectName("TabSheet5");
  allButton_->setObjectName("AllMethodsButton");
  refineButton_->setObjectName("RefineButton");
  copyButton_->setObjectName("CopyModelButton");
  validateButton_->setObjectName("ValidateButton");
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
  buttons->addWidget(validateButton_);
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
  connect(validateButton_, &QPushButton::clicked, this, [this] { ValidateButtonClick(); });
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
  ShowValidation();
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

void TComparePage::ValidateButtonClick() {
  const QString path =
      QFileDialog::getOpenFileName(this, "Validierung laden", QDir::homePath(),
                                   "Messdateien (*.csv *.txt *.dat);;Alle Dateien (*)");
  if (!path.isEmpty()) LoadValidation(QFile::encodeName(path).toStdString());
}

void TComparePage::LoadValidation(const std::string& path) {
  auto validation = std::make_unique<TBlockState>();
  const std::string error = LoadValidationRecording(state_, path, *validation);
  if (!error.empty()) {
    orb::MessageSink().ShowMessageBox(error, "Fehler", orb::kMbIconStop);
    return;
  }
  validation_ = std::move(validation);
  ShowValidation();
  FitColumns(*table_, kWidestColumn);
}

void TComparePage::ShowValidation() {
  if (!validation_) return;
  const std::vector<TCompareRow>& rows = model_->Rows();
  const std::vector<TValidation> results = Validate(state_, rows, *validation_);
  std::vector<double> fit(rows.size(), std::numeric_limits<double>::quiet_NaN());
  for (const TValidation& v : results) fit[static_cast<size_t>(v.Row - rows.data())] = v.FitPercent;
  const TValidation* best = BestValidation(results);
  model_->SetValidation(std::move(fit), best ? static_cast<int>(best->Row - rows.data()) : -1);
}

QString TComparePage::ClipboardText(const TStepModel& model) {
  return QString::fromStdString(ModelPlainLine(model) + "\n" + ModelOctave(model) + "\n" +
                                ModelScipy(model) + "\n");
}

void TComparePage::CopyButtonClick() {
  const int row = SelectedRow();
  if (row < 0 || !model_->Rows()[static_cast<size_t>(row)].HasModel) return;
  QGuiApplication::clipboard()->setText(
      ClipboardText(model_->Rows()[static_cast<size_t>(row)].BestPlant()));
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
