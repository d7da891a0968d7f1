#include "window/VelmoraTableLayout.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>

namespace velmora {

void FitColumns(QTableView& table, double share) {
  table.setTextElideMode(Qt::ElideRight);
  table.setWordWrap(false);
  QHeaderView& header = *table.horizontalHeader();
  const int widest = static_cast<int>(share * std::max(table.viewport()->width(), 200));
  for (int column = 0; column < header.count(); ++column) {
    table.resizeColumnToContents(column);
    const QString title = table.model()->headerData(column, Qt::Horizontal).toString();
    const int least = header.fontMetrics().horizontalAdvance(title) + 16;
    header.resizeSection(column, std::max(least, std::min(header.sectionSize(column), widest)));
  }
}

void ShowColumnsFirst(QTableView& table, std::initializer_list<int> columns) {
  QHeaderView& header = *table.horizontalHeader();
  int visual = 0;
  for (int column : columns) header.moveSection(header.visualIndex(column), visual++);
}

int FullTableHeight(const QTableView& table) {
  const int rows = table.model() ? table.model()->rowCount() : 0;
  return table.horizontalHeader()->height() + rows * table.verticalHeader()->defaultSectionSize() +
         table.horizontalScrollBar()->sizeHint().height() + 2 * table.frameWidth();
}

}  // namespace velmora
