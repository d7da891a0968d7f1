// Page "Regler": the model the controllers are designed for, the table of
// every tuning rule and controller type with its closed loop on the model, a
// plot of the selected rows' responses (and their u(t) on request), SIMC's
// tc, and "Regler kopieren".
//
// The page holds no numbers of its own beyond the rows it computed from its
// model.
#pragma once

#include <QWidget>
#include <optional>
#include <vector>

#include "design/VelmoraDesignPlant.h"
#include "plot/OrbCanvas.h"
#include "state/VelmoraState.h"
#include "window/VelmoraControllerTable.h"
#include "window/VelmoraPaintBox.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace velmora {

class TComparePage;

class TControllerPage : public QWidget {
 public:
  explicit TControllerPage(QWidget* parent = nullptr);

  // Designs the controllers for the model; without one the table empties.
  // The selection stays, or is SIMC's and AMIGO's rows when there was none.
  void SetModel(std::optional<TDesignModel> model);
  const std::optional<TDesignModel>& Model() const { return model_; }

  const TControllerTableModel& Table() const { return table_; }
  // The selected rows in table order.
  std::vector<int> SelectedRows() const;
  void SelectRows(const std::vector<int>& rows);
  // SIMC's tc as the field gives it: empty for the default, tc = L. Text that
  // is no number counts as an invalid tc, which SIMC then refuses.
  std::optional<double> TauC() const;

  // The plot as the page shows it, drawn into box of any canvas (a printer's);
  // PlotRect is the client rectangle of PaintBox.
  void PaintPlot(orb::TCanvas& canvas, const orb::TRect& box) const;
  orb::TRect PlotRect() const;

  // Event handlers.
  void TauCEditExit();
  void CopyButtonClick();

  QLabel* ModelLabel = nullptr;
  TPaintBox* PaintBox = nullptr;
  QTableView* TableView = nullptr;
  QLineEdit* TauCEdit = nullptr;
  QCheckBox* InputCheck = nullptr;  // u(t) below y(t)
  QPushButton* CopyButton = nullptr;

 protected:
  // The columns follow the page's width.
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Retune();
  void ShowModel();
  void SelectionChanged();
  void Paint(QPainter& painter);

  std::optional<TDesignModel> model_;
  TControllerTableModel table_;
};

// The page designs for the model chosen on page "Vergleich", the best one
// until another row is chosen, and follows every new comparison.
void FollowComparison(TControllerPage& page, const TComparePage& compare, TBlockState& state);

}  // namespace velmora
