// The page "Vergleich": the comparison of every method as a table, ranked by
// fit with the best row marked, its buttons "Alle ermitteln", "Optimieren" and
// "Modell kopieren", and beneath it the plot of every model with the
// construction of the selected row.
#pragma once

#include <memory>

#include <QAbstractTableModel>
#include <QWidget>
#include <vector>

#include "compare/VelmoraCompare.h"
#include "views/VelmoraCompareView.h"

class QPainter;
class QPushButton;
class QSplitter;
class QTableView;

namespace velmora {

class TPaintBox;

// The rows of the comparison as the table shows them, in their ranked order.
class TCompareTableModel : public QAbstractTableModel {
 public:
  enum TColumn {
    kMethod,
    kModel,
    kFqs,
    kMeanError,
    kRefined,
    kRefinedFqs,
    kInterval,
    kValidation,
    kMessages,
    kColumns
  };

  using QAbstractTableModel::QAbstractTableModel;
  void SetRows(std::vector<TCompareRow> rows);
  // The fit in % on the validation recording per row (NaN for none), and the
  // row that is best by it, marked when it is not the first.
  void SetValidation(std::vector<double> fit, int best);
  const std::vector<TCompareRow>& Rows() const { return rows_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  QVariant Display(const TCompareRow& row, int column) const;
  std::vector<TCompareRow> rows_;
  std::vector<double> validation_;
  int bestValidation_ = -1;
};

class TComparePage : public QWidget {
 public:
  explicit TComparePage(TBlockState& state, QWidget* parent = nullptr);

  void AllButtonClick();  // "Alle ermitteln"
  // "Optimieren": every method again on the recording as it is now, each model refined.
  void RefineButtonClick();
  void CopyButtonClick();  // "Modell kopieren"
  // No rows: the recording they were computed for has gone.
  void Clear();
  // "Validierung laden…": the file dialog, then LoadValidation.
  void ValidateButtonClick();
  void LoadValidation(const std::string& path);

  // The clipboard text of a model: a plain line, then Octave, then Python.
  static QString ClipboardText(const TStepModel& model);

  const TCompareTableModel& Model() const { return *model_; }
  int SelectedRow() const;

  // The plot as the page shows it, drawn into box of any canvas (a printer's);
  // PlotRect is the client rectangle of the page's paint box.
  void PaintPlot(orb::TCanvas& canvas, const orb::TRect& box);
  orb::TRect PlotRect() const;

 protected:
  // The columns and the split follow the page's size.
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Table and plot share the page: the table as high as its rows need, up
  // to a little under half, until the user moves the splitter.
  void Split();
  void Run(bool refine);
  void Show(std::vector<TCompareRow> rows);
  void Paint(QPainter& painter);

  TBlockState& state_;
  TCompareTableModel* model_;
  QTableView* table_;
  void ShowValidation();

  QPushButton *allButton_, *refineButton_, *copyButton_, *validateButton_;
  std::unique_ptr<TBlockState> validation_;  // the loaded validation recording
  TPaintBox* paintBox_;
  QSplitter* splitter_;
  bool userSplit_ = false;
  TCompareView view_;
};

}  // namespace velmora
