#pragma once
// The desktop program's state for one run of the program: the project and its master table
// (with the store of its cells and the logic numbers of the last answer file written), the
// confidence scan's set-up, the paths the program works with, the recent files and "Run after
// load". It is created before the main window; windows are given it, show what it holds and
// change it through its setters, and it announces every change by signal. It needs Qt Core
// only, never widgets.
//
// The desktop's folders depend one way: core (helpers without widgets) <- project (this
// session, the project model, writer, loader and their tabs) <- results, modeltool <- shell.

#include <QObject>
#include <QString>

#include "core/desktop_config.h"
#include "core/scan_setup.h"
#include "project/master_table.h"
#include "project/project_model.h"

namespace talvorgui {

class Session : public QObject {
  Q_OBJECT
 public:
  explicit Session(const QString& applicationFolder, QObject* parent = nullptr);

  ProjectModel& project() { return project_; }
  const ProjectModel& project() const { return project_; }
  MasterTableState& masterTable() { return masterTable_; }
  const MasterTableState& masterTable() const { return masterTable_; }
  LogicNumberTable& logicNumbers() { return project_.logicNumbers; }
  ScanSetup& scanSetup() { return scanSetup_; }

  // The folder of the program file, where the kernel works.
  const QString& applicationFolder() const { return applicationFolder_; }

  // The kernel library chosen at start-up or by the user; empty when there is none. What
  // txtexec shows: the path, or start-up's note that the library is missing.
  const QString& kernelLibrary() const { return kernelLibrary_; }
  const QString& kernelLibraryText() const { return kernelLibraryText_; }
  void setKernelLibrary(const QString& path);
  void setKernelLibraryMissing(const QString& note);
  // The folder of the kernel library (its settings table and the kernel's copies go there);
  // the application folder when no library is set.
  QString kernelFolder() const;

  // The answer file the project was last saved to (or loaded from and rewritten with Run after
  // load); empty until then.
  const QString& savedAnswerFile() const { return savedAnswerFile_; }
  bool hasSavedAnswerFile() const { return !savedAnswerFile_.isEmpty(); }
  void setSavedAnswerFile(const QString& path);
  // txtansfile's text: the path, or "Saved answer file" before the first save.
  QString savedAnswerFileText() const;

  // The answer file last loaded (or the path a failed load names); empty when none.
  const QString& loadedFile() const { return loadedFile_; }
  void setLoadedFile(const QString& path);
  // txtloadedfile's text: the path, or "Path of loaded file".
  QString loadedFileText() const;

  // The folder of the answer file last loaded or saved, where a relative data-file name that is
  // not beside the answer file being written is looked for; empty at start (the application
  // folder's own data/ and temp/ never stand in for a project's files).
  const QString& lookupFolder() const { return lookupFolder_; }
  void setLookupFolder(const QString& folder);

  const RecentFileList& recentFiles() const { return recent_; }
  // After a load: the path goes to the top of the list unless it is there already.
  void rememberRecentFile(const QString& path);
  // The path behind entry 0..2, or empty when the entry holds none.
  QString recentFile(int index) const;

  bool runAfterLoad() const { return runAfterLoad_; }
  void setRunAfterLoad(bool on);

  // config.txt's content: read at start-up, written at EXIT.
  void applyConfig(const DesktopConfig& config);
  DesktopConfig config() const;

  // Called by whoever changed the project or rebuilt the master table in place, so that every
  // window showing them refreshes.
  void announceProject() { emit projectChanged(); }
  void announceMasterTable() { emit masterTableChanged(); }

 signals:
  void projectChanged();
  void masterTableChanged();
  void pathsChanged();
  void recentFilesChanged();
  void runAfterLoadChanged(bool on);

 private:
  QString applicationFolder_;
  ProjectModel project_;
  MasterTableState masterTable_;
  ScanSetup scanSetup_;
  QString kernelLibrary_;
  QString kernelLibraryText_;
  QString savedAnswerFile_;
  QString loadedFile_;
  QString lookupFolder_;
  RecentFileList recent_;
  bool runAfterLoad_ = false;
};

}  // namespace talvorgui
