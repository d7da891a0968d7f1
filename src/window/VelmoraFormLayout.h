// The layout pieces the window's pages share: page and grid spacing, and
// label and field pairs filled into a grid.
#pragma once

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>
#include <string>
#include <vector>

#include "state/VelmoraMethodFields.h"

namespace velmora {

struct TFieldRow {
  const char* Label;
  const char* Field;
};

inline QGridLayout* Grid(QWidget* parent) {
  auto* grid = new QGridLayout(parent);
  grid->setContentsMargins(6, 4, 6, 4);
  grid->setHorizontalSpacing(4);
  grid->setVerticalSpacing(2);
  return grid;
}

// A page's plot area above a panel of fields.
inline QVBoxLayout* PageLayout(QWidget* page) {
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(2);
  return layout;
}

inline QWidget* Page(const char* name) {
  auto* page = new QWidget;
  page->setObjectName(name);
  return page;
}

// A unit as it reads beside a number: a time in the recording's time unit, a
// frequency in radians per it.
inline QString UnitText(TFieldUnit unit, const std::string& timeUnit) {
  const QString time = QString::fromStdString(timeUnit);
  switch (unit) {
    case TFieldUnit::kTime:
      return time;
    case TFieldUnit::kFrequency:
      return "rad/" + time;
    default:
      return {};
  }
}

// Label and field pairs filled column by column into a grid of `columns` pairs.
template <typename MakeField>
void AddFieldRows(QGridLayout* grid, const std::vector<TFieldRow>& rows, int columns,
                  QWidget* parent, MakeField makeField) {
  const int perColumn = (static_cast<int>(rows.size()) + columns - 1) / columns;
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    QWidget* field = makeField(rows[i].Field, parent);
    auto* label = new QLabel(rows[i].Label, parent);
    label->setBuddy(field);
    grid->addWidget(label, i % perColumn, 2 * (i / perColumn));
    grid->addWidget(field, i % perColumn, 2 * (i / perColumn) + 1);
  }
}

}  // namespace velmora
