#pragma once

#include <QWidget>
#include <string>

#include "results/fit_summary_reader.h"

class QLabel;
class QTableWidget;

namespace talvorgui {

// Beside the results table: the standard error of every parameter and the equilibrium
// constants derived from the fitted free energies, as the kernel's fit summary states them. It
// stays empty when the run left no summary (a simulation, or a kernel that writes none).
class UncertaintyPanel : public QWidget {
  Q_OBJECT
 public:
  explicit UncertaintyPanel(QWidget* parent = nullptr);

  // Reads the summary beside the result files of answer-file base `base` (base + ".json", in
  // any letter case) and shows it; a missing file empties the panel, a damaged one says why.
  void showSummaryBeside(const std::string& base);
  void showSummary(const FitSummaryFile& summary);
  void clear();

 private:
  QLabel* status_ = nullptr;
  QLabel* degrees_ = nullptr;  // both counts of degrees of freedom
  QTableWidget* errors_ = nullptr;
  QTableWidget* constants_ = nullptr;
};

}  // namespace talvorgui
