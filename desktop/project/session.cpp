/*
 * Keeps the program's editable state (project, master table, scan set-up, simulation grid) and
 * routes user edits through a QUndoStack of EditCommand steps, beside file paths, shown results,
 * recent files and the run-after-load setting. An undoable edit builds a changed copy and pushes
 * it; the stack's redo writes that copy into state_, and undo or redo restore only the fields
 * their step changed. Changes end in announce, which gathers change flags into changed signals.
 * saved_ and the stack's clean index mark the last save for hasUnsavedChanges.
 */
#include "project/session.h"

#include <QFileInfo>

namespace talvorgui {

// saved_ is taken after the defaults are set, so a new session has nothing unsaved.
Session::Session(const QString& applicationFolder, QObject* parent)
    : QObject(parent), applicationFolder_(applicationFolder) {
  state_.project = defaultProjectModel();
  resizeMasterStore(state_.masterTable.store, 2, 2);
  state_.project.loaded = false;
  state_.project.solver = 0;
  saved_ = state_;
}

void Session::setKernelLibrary(const QString& path) {
  kernelLibrary_ = path;
  // The shown text keeps the path; setKernelLibraryMissing shows a note instead and clears the
  // path.
  kernelLibraryText_ = path;
  announce(Paths);
}

void Session::setKernelLibraryMissing(const QString& note) {
  kernelLibrary_.clear();
  kernelLibraryText_ = note;
  announce(Paths);
}

QString Session::kernelFolder() const {
  const QString library = kernelLibrary_.trimmed();
  // With no library path the kernel folder is the application folder; otherwise it is the
  // library's own folder.
  return library.isEmpty() ? applicationFolder_ : QFileInfo(library).absolutePath();
}

void Session::setSavedAnswerFile(const QString& path) {
  savedAnswerFile_ = path;
  announce(Paths);
}

QString Session::savedAnswerFileText() const {
  // Placeholder text while no answer file has been saved.
  return savedAnswerFile_.isEmpty() ? QStringLiteral("Saved answer file") : savedAnswerFile_;
}

void Session::setLoadedFile(const QString& path) {
  loadedFile_ = path;
  announce(Paths);
}

QString Session::loadedFileText() const {
  return loadedFile_.isEmpty() ? QStringLiteral("Path of loaded file") : loadedFile_;
}

void Session::setLookupFolder(const QString& folder) { lookupFolder_ = folder; }

void Session::announce(Changes what) {
  // Calls made while changed is being emitted only add their flags and return. Example: a handler
  // of Paths announces Results; round two emits Results, and anything announced during round two
  // is dropped by the reset below.
  pending_ |= what;
  if (announcing_) return;
  announcing_ = true;
  // One more round for changes made during the announcement, and no more.
  for (int round = 0; round < 2 && pending_; ++round) {
    const Changes now = pending_;
    pending_ = {};
    emit changed(now);
  }
  pending_ = {};
  announcing_ = false;
}

// Applies a change with no undo step.
void Session::edit(Changes what, const std::function<void(ProjectModel&, MasterTableState&)>& change) {
  change(state_.project, state_.masterTable);
  announce(what);
}

namespace {

// A step takes back only the fields it changed: a field changed since by anything else (the
// logic numbers and data copies a save records, the model file name Save As gives, a row chosen
// in the browser) keeps its newer value. Arrays go element by element.
template <typename T>
void restoreField(T& now, const T& before, const T& after, const T& target) {
  // A field the step left equal is never written, so its current value survives undo and redo.
  // Example: a step that changed nspText from 5 to 6 puts back 5 on undo but keeps dataCopies as a
  // later save set them.
  if (!(before == after)) now = target;
}

template <typename T, size_t N>
void restoreField(std::array<T, N>& now, const std::array<T, N>& before, const std::array<T, N>& after,
                  const std::array<T, N>& target) {
  // Each element is judged alone, so undoing a step leaves array elements it did not change as
  // they are now.
  for (size_t i = 0; i < N; ++i) restoreField(now[i], before[i], after[i], target[i]);
}

// Every field of the project: a field added to ProjectModel is added here.
void restoreProject(ProjectModel& now, const ProjectModel& before, const ProjectModel& after,
                    const ProjectModel& target) {
  // Each call passes a pointer to member, so one lambda restores a field of any type.
  const auto field = [&](auto member) { restoreField(now.*member, before.*member, after.*member, target.*member); };
  field(&ProjectModel::neleText);
  field(&ProjectModel::nspText);
  field(&ProjectModel::nfeText);
  field(&ProjectModel::elementNames);
  field(&ProjectModel::nexp);
  field(&ProjectModel::solver);
  field(&ProjectModel::scaler);
  field(&ProjectModel::modelFileName);
  field(&ProjectModel::species);
  field(&ProjectModel::activateEnabled);
  field(&ProjectModel::normalizeEnabled);
  field(&ProjectModel::masterTableEnabled);
  field(&ProjectModel::loaded);
  field(&ProjectModel::simulation);
  field(&ProjectModel::noise);
  field(&ProjectModel::seed);
  field(&ProjectModel::logicNumbers);
  field(&ProjectModel::dataCopies);
  // Experiments go field by field rather than as whole ExperimentSetup values.
  for (int k = 0; k < kMaxExperiments; ++k) {
    ExperimentSetup& experiment = now.experiments[k];
    const ExperimentSetup& from = before.experiments[k];
    const ExperimentSetup& to = after.experiments[k];
    const ExperimentSetup& aim = target.experiments[k];
    restoreField(experiment.open, from.open, to.open, aim.open);
    restoreField(experiment.selected, from.selected, to.selected, aim.selected);
    restoreField(experiment.file, from.file, to.file, aim.file);
    restoreField(experiment.type, from.type, to.type, aim.type);
    restoreField(experiment.observable, from.observable, to.observable, aim.observable);
    restoreField(experiment.conditions, from.conditions, to.conditions, aim.conditions);
  }
}

}  // namespace

// One step of the undo stack: the editable state before and after it.
class Session::EditCommand : public QUndoCommand {
 public:
  EditCommand(Session& session, Changes what, const QString& text, const QString& field, EditableState before,
              EditableState after)
      : QUndoCommand(text),
        session_(session),
        what_(what),
        field_(field),
        before_(std::move(before)),
        after_(std::move(after)) {}

  // QUndoStack::push calls redo at once, so pushing a step is what writes after_ into the session.
  void undo() override { apply(before_); }
  void redo() override { apply(after_); }
  // Every edit of one field merges; the stack asks only while this step is on top and is not
  // the saved state.
  int id() const override { return field_.isEmpty() ? -1 : 1; }
  // The cast holds because only EditCommand returns id 1. The merged step keeps its own before_
  // and takes the newer after_ and flags, so a run of edits to one field undoes in one step.
  bool mergeWith(const QUndoCommand* other) override {
    const auto* next = static_cast<const EditCommand*>(other);
    if (next->field_ != field_) return false;
    after_ = next->after_;
    what_ |= next->what_;
    // Typed and typed away again: no step is left.
    setObsolete(sameEdits(before_, after_));
    return true;
  }

  static bool sameEdits(const EditableState& a, const EditableState& b) {
    return a.project == b.project && a.masterTable == b.masterTable && a.scanSetup == b.scanSetup &&
           a.simulationGrid == b.simulationGrid;
  }

 private:
  // Restores against this step's own before and after, not against the current state, and
  // announces every flag merged into the step.
  void apply(const EditableState& target) {
    EditableState& now = session_.state_;
    restoreProject(now.project, before_.project, after_.project, target.project);
    const auto table = [&](auto member) {
      restoreField(now.masterTable.*member, before_.masterTable.*member, after_.masterTable.*member,
                   target.masterTable.*member);
    };
    table(&MasterTableState::table);
    table(&MasterTableState::store);
    table(&MasterTableState::lastBuildNexp);
    restoreField(now.scanSetup, before_.scanSetup, after_.scanSetup, target.scanSetup);
    restoreField(now.simulationGrid, before_.simulationGrid, after_.simulationGrid, target.simulationGrid);
    session_.announce(what_);
  }

  Session& session_;
  Changes what_;
  QString field_;
  EditableState before_;
  EditableState after_;
};

void Session::pushEdit(Changes what, const QString& text, const QString& field, EditableState after) {
  // An edit that changes nothing leaves no step.
  if (EditCommand::sameEdits(state_, after)) return;
  // state_ is copied as the before state; it changes only when the stack calls redo.
  undo_.push(new EditCommand(*this, what, text, field, state_, std::move(after)));
}

void Session::userEdit(Changes what, const QString& text,
                       const std::function<void(ProjectModel&, MasterTableState&)>& change, const QString& field) {
  EditableState after = state_;
  // The change works on a copy, so state_ stays as it is until the push applies it.
  change(after.project, after.masterTable);
  pushEdit(what, text, field, std::move(after));
}

void Session::editMasterTable(const QString& text, const std::function<void(MasterTableState&)>& change) {
  EditableState after = state_;
  change(after.masterTable);
  // An empty field name gives id -1, so master-table steps never merge.
  pushEdit(MasterTable, text, {}, std::move(after));
}

void Session::editScanSetup(const std::function<void(ScanSetup&)>& change, const QString& field) {
  EditableState after = state_;
  change(after.scanSetup);
  pushEdit(Scan, QStringLiteral("scan set-up edit"), field, std::move(after));
}

void Session::refreshScanSetup(const std::function<void(ScanSetup&)>& change) {
  // Writes the scan set-up directly, with no undo step.
  change(state_.scanSetup);
  announce(Scan);
}

void Session::editSimulationGrid(const std::function<void(SimulationGrid&)>& change) {
  EditableState after = state_;
  change(after.simulationGrid);
  pushEdit(Experiments, QStringLiteral("simulation grid edit"), {}, std::move(after));
}

void Session::setUpSimulationGrid() {
  // Rebuilds the grid from the project directly, outside the undo stack.
  talvorgui::setUpSimulationGrid(state_.simulationGrid, state_.project);
  announce(Experiments);
}

void Session::selectExperiment(int experiment) {
  // Selection is not undoable, and withoutSelection keeps it out of the unsaved-changes test.
  talvorgui::selectExperiment(state_.project, experiment);
  announce(Experiments);
}

namespace {

// What the unsaved-changes question is about: the selected row of the file browser is neither
// saved nor part of an edit.
ProjectModel withoutSelection(ProjectModel project) {
  for (ExperimentSetup& experiment : project.experiments) experiment.selected = false;
  return project;
}

// The recovered values come from the last fit, not from the user.
ScanSetup withoutRecoveredValues(ScanSetup setup) {
  // The first cell of each column is blanked on both sides before comparing.
  for (auto& column : setup.cells) column[0].clear();
  return setup;
}

}  // namespace

bool Session::hasUnsavedChanges() const {
  // Only the project, the master table's table and the scan set-up count; the master store and the
  // simulation grid can differ without an unsaved change.
  return withoutSelection(state_.project) != withoutSelection(saved_.project) ||
         state_.masterTable.table != saved_.masterTable.table ||
         withoutRecoveredValues(state_.scanSetup) != withoutRecoveredValues(saved_.scanSetup);
}

void Session::markSaved() {
  saved_ = state_;
  // The undo stack's clean index moves together with saved_.
  undo_.setClean();
}

void Session::resetResults() {
  // The generation survives the reset and grows by one each time, so watchers can tell one reset
  // from the next.
  const int generation = results_.generation + 1;
  results_ = ShownResults{};
  results_.generation = generation;
  announce(Results);
}

void Session::setRunResultsAvailable(bool available) {
  results_.runFiles = available;
  announce(Results);
}

void Session::setLoadedResultsAvailable() {
  results_.loadedFiles = true;
  announce(Results);
}

void Session::setShownResults(const QString& answerFile) {
  results_.answerFile = answerFile;
  results_.loadedFiles = true;
  announce(Results);
}

void Session::rememberRecentFile(const QString& path) {
  addRecentFile(recent_, path.toStdString());
  emit recentFilesChanged();
}

QString Session::recentFile(int index) const {
  // Indexes outside the recent-file slots give an empty string.
  if (index < 0 || index >= kRecentFileSlots) return {};
  return QString::fromStdString(recentFilePath(recent_.captions[index]));
}

void Session::setRunAfterLoad(bool on) {
  // Emits only when the value really changes.
  if (runAfterLoad_ == on) return;
  runAfterLoad_ = on;
  emit runAfterLoadChanged(on);
}

void Session::applyConfig(const DesktopConfig& config) {
  recent_ = config.recent;
  // recentFilesChanged is emitted even when the list is unchanged.
  emit recentFilesChanged();
  setRunAfterLoad(config.runAfterLoad);
}

DesktopConfig Session::config() const { return DesktopConfig{recent_, runAfterLoad_}; }

}  // namespace talvorgui
