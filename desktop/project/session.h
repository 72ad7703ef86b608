#pragma once
// The desktop program's state for one run of the program: the project and its master table
// (with the store of its cells and the logic numbers of the last answer file written), the
// confidence scan's set-up, the paths the program works with, what the results side shows, the
// recent files and "Run after load". It is created before the main window and is the only owner
// of the project: windows are given the session, read it, change it only through its methods
// and refresh from its one `changed` signal. It needs Qt Core and Gui (the undo stack), never
// widgets.
//
// The desktop's folders depend one way: core (helpers without widgets) <- project (this
// session, the project model, writer, loader and their tabs) <- results, modeltool <- shell.

#include <QObject>
#include <QString>
#include <QUndoStack>
#include <functional>

#include "core/desktop_config.h"
#include "core/scan_setup.h"
#include "project/master_table.h"
#include "project/project_model.h"
#include "project/simulation_grid.h"

namespace talvorgui {

// What the results side shows of the last run or load. Cleared whenever another project is
// loaded or a new run starts, so that nothing of an old project stays on screen.
struct ShownResults {
  bool runFiles = false;     // the last run left result files to copy and scan
  bool loadedFiles = false;  // the loaded project's result files may be displayed and graphed
  QString answerFile;        // the answer file whose results are displayed: Transfer's target
  int generation = 0;        // grows with every reset; windows drop what they drew before
};

class Session : public QObject {
  Q_OBJECT
 public:
  enum Change {
    Model = 0x01,
    Experiments = 0x02,
    MasterTable = 0x04,  // values, fix marks, links
    Paths = 0x08,
    Results = 0x10,
    Scan = 0x20,
  };
  Q_DECLARE_FLAGS(Changes, Change)
  Q_FLAG(Changes)

  explicit Session(const QString& applicationFolder, QObject* parent = nullptr);

  const ProjectModel& project() const { return project_; }
  const MasterTableState& masterTable() const { return masterTable_; }
  const ScanSetup& scanSetup() const { return scanSetup_; }
  const SimulationGrid& simulationGrid() const { return simulationGrid_; }
  const ShownResults& results() const { return results_; }

  // Every change of the project and the master table: `change` runs on them, then `what` is
  // announced.
  void edit(Changes what, const std::function<void(ProjectModel&, MasterTableState&)>& change);
  // A change of the master table's values, marks or links the user can undo (Ctrl+Z): pushed on
  // the undo stack under `text`.
  void editMasterTable(const QString& text, const std::function<void(MasterTableState&)>& change);
  void editScanSetup(const std::function<void(ScanSetup&)>& change);
  // The simulation set-up belongs to the experiments: announced as Experiments.
  void editSimulationGrid(const std::function<void(SimulationGrid&)>& change);
  // The one undo stack of the program's edits.
  QUndoStack* undoStack() { return &undo_; }

  // Whether the project, its master table or its scan set-up changed after the last save or
  // load: the program asks before such changes would be lost.
  bool hasUnsavedChanges() const { return unsaved_; }
  void markSaved() { unsaved_ = false; }

  // A project was loaded or a run starts: nothing shown of the results before may stay.
  void resetResults();
  void setRunResultsAvailable(bool available);
  void setLoadedResultsAvailable();
  // The answer file whose results are now displayed.
  void setShownResults(const QString& answerFile);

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

  // Announces `what` once. A change made by a window while it refreshes from an announcement is
  // announced after that announcement has reached every window, never inside it: no window is
  // told twice at once and no loop of refreshes can start.
  void announce(Changes what);

 signals:
  void changed(talvorgui::Session::Changes what);
  void recentFilesChanged();
  void runAfterLoadChanged(bool on);

 private:
  ShownResults results_;
  QUndoStack undo_;
  Changes pending_;
  bool announcing_ = false;
  bool unsaved_ = false;
  QString applicationFolder_;
  ProjectModel project_;
  MasterTableState masterTable_;
  ScanSetup scanSetup_;
  SimulationGrid simulationGrid_;
  QString kernelLibrary_;
  QString kernelLibraryText_;
  QString savedAnswerFile_;
  QString loadedFile_;
  QString lookupFolder_;
  RecentFileList recent_;
  bool runAfterLoad_ = false;
};

}  // namespace talvorgui

Q_DECLARE_OPERATORS_FOR_FLAGS(talvorgui::Session::Changes)
