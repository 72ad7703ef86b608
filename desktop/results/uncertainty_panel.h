#pragma once

#include <QWidget>
#include <string>

#include "project/master_table.h"
#include "project/project_model.h"
#include "results/fit_summary_reader.h"
#include "results/parameter_labels.h"

class QLabel;
class QTableWidget;

namespace talvorgui {

class CorrelationView;

// Beside the results table: the standard error of every parameter and the equilibrium
// constants derived from the fitted free energies, as the kernel's fit summary states them. It
// stays empty when the run left no summary (a simulation, or a kernel that writes none). Below
// them, the correlation matrix of the fitted parameters. Parameters are named by kind, species
// and experiments; the tables that hold free energies carry the note on their sign.
class UncertaintyPanel : public QWidget {
  Q_OBJECT
 public:
  explicit UncertaintyPanel(QWidget* parent = nullptr);

  // Reads the summary beside the result files of answer-file base `base` (base + ".json", in
  // any letter case) and shows it, its parameters labelled after the project's master table; a
  // missing file empties the panel, a damaged one says why.
  void showSummaryBeside(const std::string& base, const ProjectModel& project, const MasterTable& master);
  void showSummary(const FitSummaryFile& summary, const ProjectModel& project, const MasterTable& master);
  void clear();

 private:
  QLabel* status_ = nullptr;
  QLabel* degrees_ = nullptr;  // both counts of degrees of freedom
  QTableWidget* errors_ = nullptr;
  QTableWidget* constants_ = nullptr;
  CorrelationView* correlation_ = nullptr;
};

}  // namespace talvorgui
