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
  emit pathsChanged();
}

void Session::setKernelLibraryMissing(const QString& note) {
  kernelLibrary_.clear();
  kernelLibraryText_ = note;
  emit pathsChanged();
}

QString Session::kernelFolder() const {
  const QString library = kernelLibrary_.trimmed();
  return library.isEmpty() ? applicationFolder_ : QFileInfo(library).absolutePath();
}

void Session::setSavedAnswerFile(const QString& path) {
  savedAnswerFile_ = path;
  emit pathsChanged();
}

QString Session::savedAnswerFileText() const {
  return savedAnswerFile_.isEmpty() ? QStringLiteral("Saved answer file") : savedAnswerFile_;
}

void Session::setLoadedFile(const QString& path) {
  loadedFile_ = path;
  emit pathsChanged();
}

QString Session::loadedFileText() const {
  return loadedFile_.isEmpty() ? QStringLiteral("Path of loaded file") : loadedFile_;
}

void Session::setLookupFolder(const QString& folder) { lookupFolder_ = folder; }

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
