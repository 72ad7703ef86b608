#pragma once

#include <QWidget>

#include "core/kernel_runner.h"
#include "project/run_progress.h"
#include "results/confidence_scan.h"
#include "results/graph_figure.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace talvorgui {

class PlotView;
class Session;
class UserDialogs;

// Form8, "Covariance": the set-up table mshflexgrid3 (which parameters to scan and over which
// range), the kernel's confidence scan, the chi-square plot picgraph1 with the two confidence
// levels, and the covariance table MSHFlexGrid4. Closing only hides the window; the set-up lives
// in the session for the whole run of the program and the window shows it. "Recovered Value:"
// comes from the results table it is given. When the session's results are reset (another
// project, a new run), nothing of the last scan stays on show.
class CovarianceWindow : public QWidget {
  Q_OBJECT
 public:
  CovarianceWindow(Session& session, const MasterTable& results, UserDialogs& dialogs, RunProgress& runs,
                   QWidget* parent = nullptr);

  // cmdcovariance: prepares the set-up table and the kernel folder, then shows the window.
  void open();
  // cmdcov: starts the scan through the kernel library; parameter 1 is shown when it ends.
  void analyze();
  // comboNfitplot entry k: the plot and table of scanned parameter k.
  void showScanned(int k);
  // cmdexit: keeps the set-up and hides the window.
  void closeWindow();
  const PlotView* picture() const { return picgraph1_; }
  // The chi-square plot as it is exported, titled after the scanned parameter shown.
  GraphFigure figure() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  int scannedCount() const;
  void resizeSetup();
  // Copies the session's set-up to txtfitparm and the set-up table.
  void showSetup();
  void scanFinished(const ProgressRun& run);
  // Forgets the last scan and everything shown of it.
  void clearShown();
  void fillParameterList();
  void chooseParameter(int column, int entry);
  void openEditor(const QString& text);
  void commitEditor();
  QString cellText(int row, int col) const;
  void setCellText(int row, int col, const QString& text);
  void storeCell(int row, int col, const std::string& text);
  // The fitted value of `p` in the results table as it stands.
  QString recoveredValue(const ScanParameter& p) const;

  KernelFolders kernelFolders() const;

  Session& session_;
  const MasterTable& results_;
  UserDialogs& dialogs_;
  RunProgress& runs_;
  ScanResult scan_;
  std::vector<int> scanLogic_;  // the logic numbers of the scan under way or shown
  bool scanning_ = false;       // the run under way is this window's scan
  int resultsGeneration_ = 0;
  std::vector<ScanParameter> parameters_;
  QLineEdit* txtfitparm_ = nullptr;
  QTableWidget* setup_ = nullptr;
  QComboBox* comboFitP_ = nullptr;
  QLineEdit* mskinput_ = nullptr;
  QLineEdit* txtcalculating_ = nullptr;
  QComboBox* comboNfitplot_ = nullptr;
  PlotView* picgraph1_ = nullptr;
  QLabel* lbl67val_ = nullptr;
  QLabel* lbl97val_ = nullptr;
  QLabel* lblLimits_ = nullptr;
  QTableWidget* covariance_ = nullptr;
  int editRow_ = -1;
  int editCol_ = -1;
  int comboCol_ = -1;
};

}  // namespace talvorgui
