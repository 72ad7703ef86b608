#include "project/session.h"

#include <QFileInfo>

namespace talvorgui {

Session::Session(const QString& applicationFolder, QObject* parent)
    : QObject(parent), applicationFolder_(applicationFolder), project_(defaultProjectModel()) {
  resizeMasterStore(masterTable_.store, 2, 2);
  project_.loaded = false;
  project_.solver = 0;
}

void Session::setKernelLibrary(const QString& path) {
  kernelLibrary_ = path;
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
  return library.isEmpty() ? applicationFolder_ : QFileInfo(library).absolutePath();
}

void Session::setSavedAnswerFile(const QString& path) {
  savedAnswerFile_ = path;
  announce(Paths);
}

QString Session::savedAnswerFileText() const {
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

void Session::edit(Changes what, const std::function<void(ProjectModel&, MasterTableState&)>& change) {
  change(project_, masterTable_);
  unsaved_ = true;
  announce(what);
}

namespace {

// One undoable edit of the master table: the table before and after.
class MasterTableCommand : public QUndoCommand {
 public:
  MasterTableCommand(const QString& text, MasterTableState before, MasterTableState after,
                     std::function<void(const MasterTableState&)> apply)
      : QUndoCommand(text), before_(std::move(before)), after_(std::move(after)), apply_(std::move(apply)) {}
  void undo() override { apply_(before_); }
  void redo() override { apply_(after_); }

 private:
  MasterTableState before_;
  MasterTableState after_;
  std::function<void(const MasterTableState&)> apply_;
};

}  // namespace

void Session::editMasterTable(const QString& text, const std::function<void(MasterTableState&)>& change) {
  MasterTableState after = masterTable_;
  change(after);
  if (after.table.texts == masterTable_.table.texts) return;
  undo_.push(new MasterTableCommand(text, masterTable_, std::move(after), [this](const MasterTableState& state) {
    masterTable_ = state;
    unsaved_ = true;
    announce(MasterTable);
  }));
}

void Session::editScanSetup(const std::function<void(ScanSetup&)>& change) {
  change(scanSetup_);
  unsaved_ = true;
  announce(Scan);
}

void Session::editSimulationGrid(const std::function<void(SimulationGrid&)>& change) {
  change(simulationGrid_);
  unsaved_ = true;
  announce(Experiments);
}

void Session::resetResults() {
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
  if (index < 0 || index >= kRecentFileSlots) return {};
  return QString::fromStdString(recentFilePath(recent_.captions[index]));
}

void Session::setRunAfterLoad(bool on) {
  if (runAfterLoad_ == on) return;
  runAfterLoad_ = on;
  emit runAfterLoadChanged(on);
}

void Session::applyConfig(const DesktopConfig& config) {
  recent_ = config.recent;
  emit recentFilesChanged();
  setRunAfterLoad(config.runAfterLoad);
}

DesktopConfig Session::config() const { return DesktopConfig{recent_, runAfterLoad_}; }

}  // namespace talvorgui
