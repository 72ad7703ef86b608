/*
 * Implements the dialog interface with Qt message boxes and file dialogs, and every box carries
 * the same title. The open and save dialogs both start in startFolder_. chosen() then moves that
 * folder to wherever the user last picked a file, so the next dialog of either kind opens there.
 */
#include "shell/user_dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace talvorgui {

namespace {
const QString kTitle = QStringLiteral("TALVOR GUI");
}

void QtUserDialogs::message(QWidget* parent, const QString& text) {
  QMessageBox::information(parent, kTitle, text, QMessageBox::Ok);
}

bool QtUserDialogs::askYesNo(QWidget* parent, const QString& text) {
  return QMessageBox::question(parent, kTitle, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

// Save is the default button. Any answer other than Save or Discard falls through to kCancel.
UserDialogs::SaveChoice QtUserDialogs::askSaveChanges(QWidget* parent, const QString& text) {
  const auto answer = QMessageBox::question(
      parent, kTitle, text, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
  if (answer == QMessageBox::Save) return SaveChoice::kSave;
  if (answer == QMessageBox::Discard) return SaveChoice::kDiscard;
  return SaveChoice::kCancel;
}

// An empty path, as a cancelled file dialog returns, leaves the start folder as it was.
QString QtUserDialogs::chosen(const QString& path) {
  if (!path.isEmpty()) startFolder_ = QFileInfo(path).absolutePath();
  return path;
}

QString QtUserDialogs::openFile(QWidget* parent, const QString& filter) {
  return chosen(QFileDialog::getOpenFileName(parent, QString(), startFolder_, filter));
}

QString QtUserDialogs::saveFile(QWidget* parent, const QString& filter) {
  // The program asks its own question about an existing file; the dialog must not ask first.
  return chosen(QFileDialog::getSaveFileName(parent, QString(), startFolder_, filter, nullptr,
                                             QFileDialog::DontConfirmOverwrite));
}

}  // namespace talvorgui
