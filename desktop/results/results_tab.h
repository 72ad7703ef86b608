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

namespace talvorgui {

class CovarianceWindow;
class FitGraphWindow;
class MainWindow;
class UserDialogs;

// The main window's "Results/Analysis-4" page: chi-squares and counts of the last run, the
// results table MSHFlexGrid2, and the commands that copy results beside the answer file, take
// them back into it, and open the fit graph and the covariance window. The other pages' boxes
// (txtansfile, txtexec, RAL, SSTab1) are found by name when a command needs them.
class ResultsTab : public QWidget {
  Q_OBJECT
 public:
  ResultsTab(MainWindow& window, UserDialogs& dialogs, QWidget* parent = nullptr);
  ~ResultsTab() override;

  const MasterTable& resultsTable() const { return results_; }
  ScanSetup& scanSetup() { return scanSetup_; }

  // cmdDisplayRes, cmrescopy, cmdtransfer, cmdOKGraph, cmdcovariance.
  void displayLastResults();
  void copyResults();
  void transferResults();
  void openFitGraph();
  void openCovariance();

 private:
  QString answerFilePath() const;
  QString kernelFolder() const;
  bool displayres(const std::string& base);
  void refreshTable();
  void clearTable();

  MainWindow& window_;
  UserDialogs& dialogs_;
  MasterTable results_;
  ScanSetup scanSetup_;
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
  QPushButton* cmdDisplayRes_ = nullptr;
  QPushButton* cmdtransfer_ = nullptr;
  QPushButton* cmdOKGraph_ = nullptr;
  QPointer<FitGraphWindow> form2_;  // discarded when closed
  CovarianceWindow* form8_ = nullptr;
};

}  // namespace talvorgui
