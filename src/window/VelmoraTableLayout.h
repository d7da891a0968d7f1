// Tables that stay readable in a small window: columns as wide as their
// contents up to a share of the view, the rest of a long text in its tooltip,
// and the columns a reader looks at first moved to the front.
#pragma once

#include <initializer_list>

class QTableView;

namespace velmora {

// Each column as wide as its header and cells, but no wider than share of the
// view's width (and never narrower than its header); a cut text ends in "…".
void FitColumns(QTableView& table, double share);

// Shows the given model columns first, in this order; the others keep theirs
// behind them, so columns added later stay in view.
void ShowColumnsFirst(QTableView& table, std::initializer_list<int> columns);

// The height that shows the header and every row without scrolling.
int FullTableHeight(const QTableView& table);

}  // namespace velmora
