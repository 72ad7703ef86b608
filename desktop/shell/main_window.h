#pragma once

#include <QMainWindow>
#include <array>
#include <memory>

#include "core/desktop_config.h"
#include "core/kernel_runner.h"
#include "project/master_table.h"
#include "project/project_model.h"
#include "project/session.h"
#include "shell/desktop_locale.h"

class QAction;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTextEdit;

namespace talvorgui {

class ExperimentsTab;
class MasterTableWindow;
class ModelToolWindow;
class ModelTab;
class ProjectFilesController;
class ResultsTab;
class RunProgress;
class SystemOpener;
class UserDialogs;

// form1, "GUI for TALVOR ": the tabs of the project, the menus and the way the program ends.
class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  // The window keeps `session` and `runner` for its lifetime (start-up makes the session first
  // and hands it over).
  MainWindow(std::unique_ptr<Session> session, UserDialogs& dialogs, SystemOpener& opener,
             std::unique_ptr<KernelRunner> runner, QWidget* parent = nullptr);
  // A window with a fresh session over `applicationFolder` and the real kernel runner.
  MainWindow(const QString& applicationFolder, UserDialogs& dialogs, SystemOpener& opener, QWidget* parent = nullptr);
  ~MainWindow() override;

  Session& session() { return *session_; }
  KernelRunner& runner() { return *runner_; }
  // The one kernel run at a time, Calculate's or the confidence scan's.
  RunProgress& runs() { return *runs_; }
  const ProjectModel& project() const { return session_->project(); }
  const MasterTableState& masterTable() const { return session_->masterTable(); }
  MasterTableWindow* masterTableWindow() { return form5_; }
  // Model Making Tool (form7), opened by "Model Making Tool" on the model tab.
  ModelToolWindow* modelToolWindow() { return form7_; }
  ExperimentsTab* experimentsTab() { return experimentsTab_; }
  ResultsTab* resultsTab() { return resultsTab_; }
  // Saving, loading and Calculate.
  ProjectFilesController* projectFiles() { return files_; }
  const QString& applicationFolder() const { return session_->applicationFolder(); }

  // Copies the project to every tab.
  void refreshProject();
  void setKernelLibraryText(const QString& text);
  void setSavedSeparators(const SavedSeparators& saved) { savedSeparators_ = saved; }
  void applyConfig(const DesktopConfig& config);
  DesktopConfig currentConfig() const;
  // After a successful load: the path goes to the top of the recent-file list.
  void rememberLoadedFile(const QString& path);
  // Selects page `index` of SSTab1 (other windows ask for it by signal).
  void showTab(int index);

  // "Master Table for All Variables".
  void buildAndShowMasterTable();
  void emptyMasterTable();
  // Recent-file entry 0 to 2.
  void openRecentFile(int index);
  // Hands a path to the answer-file loader and enables "Reload File".
  void loadAnswerFile(const QString& path);
  // EXIT buttons and File > Exit: writes config.txt, puts the separators back, closes. During a
  // run: cancels it, and ends once the kernel has stopped.
  void exitProgram();
  // Before unsaved changes would be lost: asks Save, Discard or Cancel. False when the action
  // must not go on (Cancel, or a save that did not happen).
  bool settleUnsavedChanges();

 signals:
  // The answer-file loader takes these: a path to load, or the request to choose one.
  void answerFileRequested(const QString& path);
  void loadAnswerFileClicked();
  void reloadClicked();
  void programEnded();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void build();
  void showPaths();
  void showRecentFiles();
  // File dialogs open in the folder of the project's answer file once there is one.
  void followProjectFolder();
  QWidget* withExitButton(QWidget* page, int index);
  QWidget* createParametersTab();
  QWidget* createResultsTab();
  void createMenus();
  void setAdvancedOptionsShown(bool shown);
  void openKernelCopy(const char* fileName, const QString& requiredFile);
  // A run has ended: the end EXIT or closing asked for meanwhile.
  void endIfAsked();

  enum class EndRequest { kNone, kExit, kClose };

  std::unique_ptr<Session> ownedSession_;
  std::unique_ptr<KernelRunner> ownedRunner_;
  Session* session_ = nullptr;
  KernelRunner* runner_ = nullptr;
  RunProgress* runs_ = nullptr;
  EndRequest endRequest_ = EndRequest::kNone;
  QString projectFolder_;
  bool ending_ = false;  // EXIT has settled the unsaved changes; closing asks no more
  QGridLayout* parametersGrid_ = nullptr;
  UserDialogs& dialogs_;
  SystemOpener& opener_;
  SavedSeparators savedSeparators_;
  QTabWidget* tabs_ = nullptr;
  ModelTab* modelTab_ = nullptr;
  ExperimentsTab* experimentsTab_ = nullptr;
  ResultsTab* resultsTab_ = nullptr;
  MasterTableWindow* form5_ = nullptr;
  ProjectFilesController* files_ = nullptr;
  ModelToolWindow* form7_ = nullptr;
  QPushButton* cmdmastert_ = nullptr;
  QPushButton* cmdreload_ = nullptr;
  QPushButton* cmdEditAns_ = nullptr;
  QPushButton* cmdeditmodel_ = nullptr;
  QLabel* lbladvoptions_ = nullptr;
  QLabel* lblcalculate_ = nullptr;
  QLineEdit* txtexec_ = nullptr;
  QLineEdit* txtansfile_ = nullptr;
  QLineEdit* txtloadedfile_ = nullptr;
  QTextEdit* rtbprogress_ = nullptr;
  QTextEdit* txterrors_ = nullptr;
  QAction* optionsAction_ = nullptr;
  QAction* ralAction_ = nullptr;
  std::array<QAction*, kRecentFileSlots> recentActions_{};
};

}  // namespace talvorgui
