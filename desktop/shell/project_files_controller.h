#pragma once

#include <QObject>
#include <QString>
#include <optional>

#include "core/kernel_runner.h"
#include "project/project_files.h"
#include "project/run_progress.h"

class QGridLayout;
class QLabel;
class QPushButton;
class QTextEdit;

namespace talvorgui {

class MainWindow;
class Session;
class SimulationPanel;
class SystemOpener;
class UserDialogs;

// The main window's widgets that show a run: its caption, the kernel's output and its errors,
// and the grid of the parameters tab the file buttons join.
struct RunDisplays {
  QLabel* lblcalculate = nullptr;
  QTextEdit* rtbprogress = nullptr;
  QTextEdit* txterrors = nullptr;
  QGridLayout* buttons = nullptr;
};

// What a save did, and whether it already told the user why it did not save.
struct SaveResult {
  SaveOutcome outcome = SaveOutcome::kFailed;
  bool explained = false;
};

// The main window's file side: "Save Files As:", the answer-file loader behind "Load Answer
// file", the recent files and the command line, and "Calculate", which saves the project again
// and starts the kernel library on it; the run's end arrives later, by the runner's signal.
class ProjectFilesController : public QObject {
  Q_OBJECT
 public:
  ProjectFilesController(MainWindow& window, Session& session, UserDialogs& dialogs, SystemOpener& opener,
                         RunProgress& runs, const RunDisplays& displays);

  void saveFilesAs();
  // Saves to the project's own answer file, or asks for one; true once the files are written.
  bool saveProject();
  // Writes the data-file copies, the answer and model files and the kernel's copies.
  // `keepBackup` keeps the answer file's previous version as name.ans.bak first.
  SaveResult filesToSave(const QString& answerPath, bool calc, bool keepBackup = false);
  // Saves and starts the run. `rewritesLoadedFile`: Run after load rewrites the file just
  // loaded, keeping its .bak, and copies the results beside it once the run has ended.
  void calculate(bool rewritesLoadedFile = false);
  // True while Calculate's run is going.
  bool calculating() const { return calculation_.has_value(); }
  void loadFile(const QString& path);
  void chooseAndLoad();
  void reload();
  SimulationPanel* simulationPanel() { return simulation_; }

 signals:
  // Calculate's run has ended and its outcome is shown.
  void calculationFinished();

 private:
  // The run Calculate started, until its end is shown.
  struct Calculation {
    bool simulation = false;
    bool copyResults = false;
    int generation = 0;  // the session's results when the run started
  };

  KernelFolders kernelFolders();
  void clearRunDisplays();
  void criticalKernelError();
  // Save Files As; true when the files were written and the path became the project's.
  bool saveAs();
  void calculationEnded(const ProgressRun& run);

  MainWindow& window_;
  Session& session_;
  UserDialogs& dialogs_;
  SystemOpener& opener_;
  RunProgress& runs_;
  SimulationPanel* simulation_ = nullptr;
  std::optional<Calculation> calculation_;
  QPushButton* cmdresave_ = nullptr;
  QLabel* lblcalculate_ = nullptr;
  QTextEdit* rtbprogress_ = nullptr;
  QTextEdit* txterrors_ = nullptr;
};

}  // namespace talvorgui
