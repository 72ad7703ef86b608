#pragma once

#include <QWidget>

#include "results/correlation_table.h"

class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace talvorgui {

// The correlation matrix of the fitted parameters on the results tab: cells shaded by |r|, blue
// for positive and red for negative, each row named by its parameter and each column by its
// logic number. Ctrl+C copies the selected block (the whole matrix when at most one cell is
// selected) and the Copy button the whole matrix, tab-separated with the labels as headers.
class CorrelationView : public QWidget {
  Q_OBJECT
 public:
  explicit CorrelationView(QWidget* parent = nullptr);

  void showTable(const CorrelationTable& table);
  void clear();
  const CorrelationTable& table() const { return table_; }
  QTableView* view() const { return view_; }

  void copyAll() const;
  void copySelection() const;

 private:
  CorrelationTable table_;
  QTableView* view_ = nullptr;
  QStandardItemModel* model_ = nullptr;
  QPushButton* copy_ = nullptr;
};

}  // namespace talvorgui
