// The sub-pages of "Identifikation": one group box per method, laid out from
// the method table, its groups in table order on the page the row names.
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <algorithm>

#include "identification/VelmoraMethods.h"
#include "window/VelmoraFm.h"
#include "window/VelmoraFormLayout.h"

namespace velmora {

QWidget* TForm1::MethodGroup(const TMethod& method, int columns) {
  auto* group = new QGroupBox(method.GroupTitle);
  std::vector<TFieldRow> rows;
  ForEachMethodField(method.Fields, [&](const TResultField& result) {
    rows.push_back({result.Label, result.Field.Name});
  });
  QGridLayout* grid = Grid(group);
  AddFieldRows(grid, rows, columns, group,
               [this](const char* name, QWidget* parent) { return FieldWidget(name, parent); });
  auto* button = new QPushButton("Ermitteln", group);
  button->setObjectName(method.Fields.ButtonName);
  methodButtons_.emplace_back(button, &(state_.*method.Fields.Button));
  connect(button, &QPushButton::clicked, this,
          [this, handler = method.Click] { RunCommand(handler); });
  grid->setRowStretch(grid->rowCount(), 1);
  grid->addWidget(button, grid->rowCount(), 0, 1, 2 * columns, Qt::AlignRight);
  return group;
}

// A method alone on its page lays its fields out in two columns.
QWidget* TForm1::CreateMethodPage(int index) {
  QWidget* page = Page(("TabSheet" + std::to_string(5 + index)).c_str());
  auto* layout = new QHBoxLayout(page);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(4);
  const auto methods = Methods();
  const auto onPage = [index](const TMethod& method) { return method.Page == index; };
  const int columns = std::count_if(methods.begin(), methods.end(), onPage) == 1 ? 2 : 1;
  for (const TMethod& method : methods)
    if (onPage(method)) layout->addWidget(MethodGroup(method, columns));
  layout->addStretch();
  return page;
}

}  // namespace velmora
