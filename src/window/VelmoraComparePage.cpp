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
#include <cstdio>
#include <exception>

#include "components/OrbMessages.h"
#include "plot/qt/OrbQtCanvas.h"
#include "refine/RefineText.h"
#include "views/qt/VelmoraViewsQt.h"
#include "window/VelmoraFormLayout.h"
#include "window/VelmoraPaintBox.h"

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
      if (index.column() == kRefined && row.Refined())
        return QString("Iterationen: %1").arg(row.Refinement->Iterations);
      return index.column() == kMessages ? Messages(row) : QVariant();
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
  table_->setWordWrap(false);

  QVBoxLayout* layout = PageLayout(this);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(allButton_);
  buttons->addWidget(refineButton_);
  buttons->addWidget(copyButton_);
  buttons->addStretch(1);
  layout->addLayout(buttons);
  auto* splitter = new QSplitter(Qt::Vertical, this);
  splitter->addWidget(table_);
  splitter->addWidget(paintBox_);
  splitter->setStretchFactor(0, 2);
  splitter->setStretchFactor(1, 3);
  layout->addWidget(splitter, 1);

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
  table_->resizeColumnsToContents();
  if (model_->rowCount() > 0) table_->selectRow(0);
  paintBox_->update();
  // The methods filled their fields and model curve: the other pages show them.
  state_.Repaint(kAllPaintBoxes);
  state_.Changed();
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
