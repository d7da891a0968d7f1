#include "window/VelmoraControllerTable.h"

#include <QBrush>
#include <QColor>

#include "design/VelmoraControllerText.h"

namespace velmora {

namespace {
constexpr int kNameColumns = 2;  // rule and type, left-aligned

bool Unusable(const TControllerRow& row) {
  return !row.Robustness || !row.Robustness->Stable;
}
}  // namespace

TControllerTableModel::TControllerTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void TControllerTableModel::SetRows(std::vector<TControllerRow> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

int TControllerTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TControllerTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(ControllerColumns().size());
}

QVariant TControllerTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const TControllerRow& row = rows_.at(static_cast<size_t>(index.row()));
  const TControllerColumn& column = ControllerColumns()[static_cast<size_t>(index.column())];
  switch (role) {
    case Qt::DisplayRole:
      return QString::fromStdString(column.Cell(row));
    case Qt::ToolTipRole:  // a cell cut to its column's width is read in full here
      return index.column() + 1 == columnCount() ? QString::fromStdString(column.Cell(row))
                                                 : QVariant();
    case Qt::TextAlignmentRole:
      return index.column() < kNameColumns || index.column() + 1 == columnCount()
                 ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                 : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::ForegroundRole:
      // Refused rules and unstable loops are shown, but greyed out.
      return Unusable(row) ? QBrush(QColor(0x80, 0x80, 0x80)) : QVariant();
    default:
      return {};
  }
}

QVariant TControllerTableModel::headerData(int section, Qt::Orientation orientation,
                                           int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
  const TControllerColumn& column = ControllerColumns()[static_cast<size_t>(section)];
  if (role == Qt::DisplayRole) return QString::fromUtf8(column.Title);
  if (role == Qt::ToolTipRole) return QString::fromUtf8(column.Hint);
  return {};
}

}  // namespace velmora
