#pragma once

#include <QWidget>

#include "core/kernel_runner.h"
#include "results/graph_figure.h"
#include "project/run_progress.h"
#include "results/refit_samples.h"

class QComboBox;
class QLabel;
class QSpinBox;

namespace talvorgui {

class PlotView;
class Session;
class UserDialogs;

// "Monte Carlo and multistart": runs the kernel's Monte Carlo refits or its search for better
// minima on the project as last calculated (through the runner, with progress and Cancel), shows
// the kernel's report, and draws the samples: a histogram of one parameter and a scatter of it
// against another (a corner view, one pair at a time), each exportable like the other graphs.
class RefitWindow : public QWidget {
  Q_OBJECT
 public:
  // Runs go through `runs`, the program's one kernel call at a time: they start and return, and
  // the report (and, after Monte Carlo, the samples) is shown when the run has finished.
  RefitWindow(Session& session, UserDialogs& dialogs, RunProgress& runs, QWidget* parent = nullptr);

  // cmdMonteCarlo, cmdMultistart.
  void runMonteCarlo();
  void runMultistart();
  // Reads t.mc of the application folder and draws it; false (and a status line) when it
  // cannot be read.
  bool showSamples();
  const RefitSamples& samples() const { return samples_; }
  GraphFigure histogramFigure() const;
  GraphFigure scatterFigure() const;

 private:
  void run(KernelCall call, const QString& title);
  void finished(const ProgressRun& run);
  void redraw();
  QString parameterName(int index) const;

  Session& session_;
  UserDialogs& dialogs_;
  RunProgress& runs_;
  bool waiting_ = false;      // a run of this window is under way
  bool samplesAfter_ = false;  // ... and it makes samples to show
  RefitSamples samples_;
  QSpinBox* txtSamples_ = nullptr;
  QSpinBox* txtSeed_ = nullptr;
  QComboBox* comboMethod_ = nullptr;
  QSpinBox* txtStarts_ = nullptr;
  QLabel* lblRefitReport_ = nullptr;
  QComboBox* comboX_ = nullptr;
  QComboBox* comboY_ = nullptr;
  PlotView* picHistogram_ = nullptr;
  PlotView* picScatter_ = nullptr;
};

// The kernel's report of the refits in `output` (output.txt): from its first line to the batch
// line after it.
QString refitReport(const std::string& output);

}  // namespace talvorgui
