/*
 * Sets the process's current folder through Qt. The guard records the current path when it is
 * built and sets it back in its destructor; neither step checks whether the change succeeded.
 */
#include "core/current_folder.h"

#include <QDir>

namespace talvorgui {

namespace {

bool setCurrent(const std::filesystem::path& folder) {
  return QDir::setCurrent(QString::fromStdString(folder.string()));
}

}  // namespace

bool makeFolderCurrent(const std::filesystem::path& folder) { return setCurrent(folder); }

ScopedCurrentFolder::ScopedCurrentFolder(const std::filesystem::path& folder)
    : previous_(QDir::currentPath().toStdString()) {
  setCurrent(folder);
}

ScopedCurrentFolder::~ScopedCurrentFolder() { setCurrent(previous_); }

}  // namespace talvorgui
