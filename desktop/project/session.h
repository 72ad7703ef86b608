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

  const ProjectModel& project() const { return state_.project; }
  const MasterTableState& masterTable() const { return state_.masterTable; }
  const ScanSetup& scanSetup() const { return state_.scanSetup; }
  const SimulationGrid& simulationGrid() const { return state_.simulationGrid; }
  const ShownResults& results() const { return results_; }

  // A change of the project and the master table that is not the user's own edit (a load, what
  // a save writes back, a window's bookkeeping): `change` runs on them, then `what` is
  // announced. It is no step to undo.
  void edit(Changes what, const std::function<void(ProjectModel&, MasterTableState&)>& change);
  // A user's edit of the project and the master table: pushed on the undo stack as one step
  // named `text` ("species edit": the menu shows "Undo species edit"). Consecutive edits of the
  // same `field` (the keystrokes typed into one box) make one step; an empty `field` never
  // merges. An edit that changes nothing is no step.
  void userEdit(Changes what, const QString& text, const std::function<void(ProjectModel&, MasterTableState&)>& change,
                const QString& field = {});
  // The user's edits of the master table's values, marks or links, of the confidence scan's
  // set-up and of the simulation grid (announced as Experiments, the page it belongs to): each
  // one step on the undo stack.
  void editMasterTable(const QString& text, const std::function<void(MasterTableState&)>& change);
  void editScanSetup(const std::function<void(ScanSetup&)>& change, const QString& field = {});
  // The scan window's bookkeeping of its set-up (the recovered values of the last fit, columns
  // of parameters the model no longer has): no step to undo, and no change to save.
  void refreshScanSetup(const std::function<void(ScanSetup&)>& change);
  void editSimulationGrid(const std::function<void(SimulationGrid&)>& change);
  // Sizes the simulation grid to the experiments and fills in the defaults of their types: a
  // preparation of the page, no edit of the user's.
  void setUpSimulationGrid();
  // Which experiment's row the file browser fills: a choice on screen, neither saved nor undone.
  void selectExperiment(int experiment);
  // The one undo stack of the program's edits. Loading a project clears it.
  QUndoStack* undoStack() { return &undo_; }

  // Whether what a save writes (the project and its master table) or the scan set-up differs
  // from the last save or load: the program asks before such changes would be lost. Undoing
  // back to the saved state leaves nothing unsaved.
  bool hasUnsavedChanges() const;
  void markSaved();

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
  // Everything an edit changes and an undo brings back.
  struct EditableState {
    ProjectModel project;
    MasterTableState masterTable;
    ScanSetup scanSetup;
    SimulationGrid simulationGrid;
  };
  class EditCommand;

  void pushEdit(Changes what, const QString& text, const QString& field, EditableState after);

  ShownResults results_;
  QUndoStack undo_;
  Changes pending_;
  bool announcing_ = false;
  QString applicationFolder_;
  EditableState state_;
  EditableState saved_;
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
