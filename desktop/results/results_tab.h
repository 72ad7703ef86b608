#pragma once

#include <QPointer>
#include <QWidget>
#include <array>

#include "project/master_table.h"
#include "results/confidence_scan.h"
#include "results/results_summary.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class QSplitter;

namespace talvorgui {

class CovarianceWindow;
class FitGraphWindow;
class RunProgress;
class KernelRunner;
class RefitWindow;
class CompareWindow;
class Session;
class UncertaintyPanel;
class UserDialogs;

// The main window's "Results/Analysis-4" page: chi-squares and counts of the last run, the
// results table MSHFlexGrid2, and the commands that copy results beside the answer file, take
// them back into it, and open the fit graph and the covariance window. It reads the project and
// the paths from the session and asks the main window for a tab or a load by signal. Which
// commands may read result files, and whose results are shown, is the session's state: when it
// is reset (another project loaded, a new run started) everything shown of the old results goes.
class ResultsTab : public QWidget {
  Q_OBJECT
 public:
  ResultsTab(Session& session, UserDialogs& dialogs, RunProgress& runs, QWidget* parent = nullptr);
  ~ResultsTab() override;

  const MasterTable& resultsTable() const { return results_; }
  // The border between the results table and the summary's tables, which the user moves.
  QSplitter* resultsSplitter() { return splitResults_; }

  // cmdDisplayRes, cmrescopy, cmdtransfer, cmdOKGraph, cmdcovariance.
  void displayLastResults();
  // After a run: the kernel's own result files, before they are copied beside the answer file.
  void showRunResults();
  void copyResults();
  void transferResults();
  void openFitGraph();
  void openCovariance();
  CovarianceWindow* covarianceWindow() { return form8_; }
  // The Monte Carlo and multistart window, made when first opened.
  void openRefits();
  RefitWindow* refitWindow() { return refits_; }
  // The comparison of fit summaries, made when first opened.
  void openCompare();

 signals:
  // Page `index` of the main window's tabs should be shown.
  void tabRequested(int index);
  // The answer file at `path` should be loaded (synchronously, Run after load as it stands).
  void loadRequested(const QString& path);
  // The print figure of the results beside the saved answer file `path` should be shown.
  void figureRequested(const QString& path);

 private:
  QString answerFilePath() const;
  bool displayres(const std::string& base);
  // The labels of the experiments, answer file and model file the results belong to.
  void showResultsSource(const QString& answer);
  void refreshTable();
  void clearTable();
  // The commands the session's results allow; everything shown goes when they were reset.
  void showResultsState();
  void clearShown();

  Session& session_;
  UserDialogs& dialogs_;
  RunProgress& runs_;
  MasterTable results_;
  QSplitter* splitResults_ = nullptr;
  int resultsGeneration_ = 0;
  std::array<QLabel*, kMaxExperiments> lblcalcexp_{};
  std::array<QLineEdit*, kMaxExperiments> mskchivalues_{};
  QLineEdit* txtTotalChi_ = nullptr;
  QLineEdit* txtdate_ = nullptr;
  QLineEdit* txttime_ = nullptr;
  QLineEdit* txtdegfreed_ = nullptr;
  QLineEdit* txtfittedparm_ = nullptr;
  QLineEdit* txtfixedparm_ = nullptr;
  QLabel* lblansused_ = nullptr;
  QLabel* lblmodelused_ = nullptr;
  QTableWidget* grid_ = nullptr;
  UncertaintyPanel* uncertainty_ = nullptr;
  QPushButton* cmdDisplayRes_ = nullptr;
  QPushButton* cmdtransfer_ = nullptr;
  QPushButton* cmdOKGraph_ = nullptr;
  QPushButton* cmrescopy_ = nullptr;
  QPushButton* cmdcovariance_ = nullptr;
  QPointer<FitGraphWindow> form2_;  // discarded when closed
  CovarianceWindow* form8_ = nullptr;
  QPushButton* cmdRefits_ = nullptr;
  RefitWindow* refits_ = nullptr;
  CompareWindow* compare_ = nullptr;
};

}  // namespace talvorgui
