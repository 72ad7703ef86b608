#pragma once

#include <QMainWindow>
#include <array>

#include "core/desktop_config.h"
#include "project/master_table.h"
#include "project/project_model.h"
#include "shell/desktop_locale.h"

class QAction;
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
class SystemOpener;
class UserDialogs;

// form1, "GUI for TALVOR ": the tabs of the project, the menus and the way the program ends.
class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  MainWindow(const QString& applicationFolder, UserDialogs& dialogs, SystemOpener& opener, QWidget* parent = nullptr);

  ProjectModel& project() { return project_; }
  MasterTableState& masterTable() { return masterTable_; }
  MasterTableWindow* masterTableWindow() { return form5_; }
  // Model Making Tool (form7), opened by "Model Making Tool" on the model tab.
  ModelToolWindow* modelToolWindow() { return form7_; }
  ExperimentsTab* experimentsTab() { return experimentsTab_; }
  // Saving, loading and Calculate.
  ProjectFilesController* projectFiles() { return files_; }
  const QString& applicationFolder() const { return applicationFolder_; }

  // Copies the project to every tab.
  void refreshProject();
  void setKernelLibraryText(const QString& text);
  void setSavedSeparators(const SavedSeparators& saved) { savedSeparators_ = saved; }
  void applyConfig(const DesktopConfig& config);
  DesktopConfig currentConfig() const;

  // "Master Table for All Variables".
  void buildAndShowMasterTable();
  void emptyMasterTable();
  // Recent-file entry 0 to 2.
  void openRecentFile(int index);
  // Hands a path to the answer-file loader and enables "Reload File".
  void loadAnswerFile(const QString& path);
  // After a successful load: the path goes to the top of the recent-file list.
  void rememberLoadedFile(const QString& path);
  // EXIT buttons and File > Exit: writes config.txt, puts the separators back, closes.
  void exitProgram();

 signals:
  // The answer-file loader takes these: a path to load, or the request to choose one.
  void answerFileRequested(const QString& path);
  void loadAnswerFileClicked();
  void reloadClicked();
  void programEnded();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QWidget* withExitButton(QWidget* page, int index);
  QWidget* createParametersTab();
  QWidget* createResultsTab();
  void createMenus();
  void setAdvancedOptionsShown(bool shown);
  void openKernelCopy(const char* fileName, const QString& requiredFile);

  QString applicationFolder_;
  UserDialogs& dialogs_;
  SystemOpener& opener_;
  ProjectModel project_;
  MasterTableState masterTable_;
  SavedSeparators savedSeparators_;
  int announcedRecentFiles_ = 0;
  QTabWidget* tabs_ = nullptr;
  ModelTab* modelTab_ = nullptr;
  ExperimentsTab* experimentsTab_ = nullptr;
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
