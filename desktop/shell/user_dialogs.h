/*
 * Declares the Qt dialogs, which keep one start folder shared by the open and save file dialogs.
 */
#pragma once

#include "core/user_dialogs.h"

namespace talvorgui {

// Modal message boxes and the system's file dialogs.
class QtUserDialogs : public UserDialogs {
 public:
  void message(QWidget* parent, const QString& text) override;
  bool askYesNo(QWidget* parent, const QString& text) override;
  SaveChoice askSaveChanges(QWidget* parent, const QString& text) override;
  void setStartFolder(const QString& folder) override { startFolder_ = folder; }
  QString openFile(QWidget* parent, const QString& filter) override;
  QString saveFile(QWidget* parent, const QString& filter) override;

 private:
  // Takes the folder of a non-empty path as the next start folder and returns the path unchanged.
  QString chosen(const QString& path);
  QString startFolder_;
};

}  // namespace talvorgui
