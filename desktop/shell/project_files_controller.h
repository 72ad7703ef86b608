#pragma once

#include <QObject>
#include <QString>

#include "core/kernel_runner.h"
#include "project/project_files.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

namespace talvorgui {

class MainWindow;
class Session;
class SimulationPanel;
class SystemOpener;
class UserDialogs;

// The main window's file side: "Save Files As:", the answer-file loader behind "Load Answer
// file", the recent files and the command line, and "Calculate", which saves the project again
// and runs the kernel library on it.
class ProjectFilesController : public QObject {
  Q_OBJECT
 public:
  ProjectFilesController(MainWindow& window, UserDialogs& dialogs, SystemOpener& opener);

  void saveFilesAs();
  // Writes the data-file copies, the answer and model files and the kernel's copies.
  // `keepBackup` keeps the answer file's previous version as name.ans.bak first.
  SaveOutcome filesToSave(const QString& answerPath, bool calc, bool keepBackup = false);
  void calculate();
  void loadFile(const QString& path);
  void chooseAndLoad();
  void reload();
  SimulationPanel* simulationPanel() { return simulation_; }

 private:
  Session& session();
  KernelFolders kernelFolders();
  void clearRunDisplays();
  void criticalKernelError();
  // Save Files As; true when the files were written and the path became the project's.
  bool saveAs();

  MainWindow& window_;
  UserDialogs& dialogs_;
  SystemOpener& opener_;
  SimulationPanel* simulation_ = nullptr;
  bool saidWhy_ = false;         // the last filesToSave showed its own message
  bool keepBackupOnce_ = false;  // the next run rewrites a loaded file: keep its .bak
  QPushButton* cmdresave_ = nullptr;
  QLabel* lblcalculate_ = nullptr;
  QTextEdit* rtbprogress_ = nullptr;
  QTextEdit* txterrors_ = nullptr;
};

}  // namespace talvorgui
