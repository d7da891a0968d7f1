// The controller table of page "Regler": one row per tuning rule and
// controller type, in the order of the rules, the columns as the design
// describes them.
#pragma once

#include <QAbstractTableModel>
#include <vector>

#include "control/VelmoraControllers.h"

namespace velmora {

class TControllerTableModel : public QAbstractTableModel {
 public:
  explicit TControllerTableModel(QObject* parent = nullptr);

  void SetRows(std::vector<TControllerRow> rows);
  const std::vector<TControllerRow>& Rows() const { return rows_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  std::vector<TControllerRow> rows_;
};

}  // namespace velmora
